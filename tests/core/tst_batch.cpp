// Many converters from one CSV file: the reader, the checks before anything is written, and
// what is written.

#include "batch/Batch.h"
#include "batch/CsvReader.h"
#include "common/FileFailure.h"
#include "gsd/GsdWriter.h"
#include "image/DeviceImage.h"
#include "image/ImageInspect.h"
#include "localisation/LangStrings.h"
#include "localisation/TextIds.h"
#include "pargen/ParGenFile.h"
#include "projects/ProjectFolders.h"
#include "steps/DeviceImageUnit.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

#ifndef _WIN32 // a small tmpfs
#include "SmallDisk.h"
#endif

using namespace velmarix;

namespace {

// Drops the line numbers, so that records compare with a table's plain lists; csvRecords checks
// the numbers apart.
QList<QStringList> fieldsOf(const QList<CsvRecord>& records) {
    QList<QStringList> out;
    for (const CsvRecord& r : records)
        out << r.fields;
    return out;
}

// For texts that must parse. QVERIFY cannot be used in a function that returns a value, so a
// failed read ends the whole test program through qFatal. Tests that expect a fault call readCsv
// themselves.
QList<CsvRecord> csv(const QString& text) {
    const Result<QList<CsvRecord>> read = readCsv(text);
    if (!read.ok())
        qFatal("%s", qPrintable(read.error()));
    return read.value();
}

// Rows put after this header need eight fields in this order, empty ones included; a short row is
// refused for its field count before its values matter to the test.
const QString kHeader = "name,ip,mask,gateway,station_name,id,bytes_in,bytes_out\n";

// A program folder's PROJECTS, with configurations made as the configurator makes them.
struct Projects {
    QString path() const { return dir.path(); }
    // Makes the folder and, if parGen is not null, writes it as ParGen.xml. Null and empty differ
    // here: an empty but non-null array would write an empty file. A failed QVERIFY returns from
    // make() alone, so the calling test goes on, already marked as failed.
    void make(const QString& name, const QByteArray& parGen = {}) {
        QVERIFY(createProjectFolder(dir.path(), name).ok());
        if (!parGen.isNull()) {
            // Closed at the end of this block, so the bytes are on disk before a test plans a
            // batch over them.
            QFile f(dir.path() + "/" + name + "/ParGen.xml");
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(parGen);
        }
    }
    // Deleted with its contents when the Projects goes out of scope, so each data row starts from
    // an empty folder.
    QTemporaryDir dir;
};

// Everything under `folder` but `leaveOut`: each path with its bytes, folders and links marked.
QMap<QString, QByteArray> snapshot(const QString& folder, const QString& leaveOut = {}) {
    QMap<QString, QByteArray> all;
    // System is needed for links whose target does not exist, which Qt otherwise leaves out of the
    // listing. Links are not followed, so nothing outside the folder gets in.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info = it.nextFileInfo();
        const QString path = QDir(folder).relativeFilePath(info.filePath());
        // Compared with the path relative to the folder, so "filler" leaves out that one entry at
        // the top and not a file of the same name further down.
        if (path == leaveOut)
            continue;
        // Asked before isDir(), which looks through a link to its target: a link to a folder would
        // pass for a real one, and a link to nothing would end up as an unreadable file.
        if (info.isSymLink()) {
            all.insert(path, "link to " + QFile::encodeName(info.symLinkTarget()));
        } else if (info.isDir()) {
            all.insert(path, "folder");
        } else {
            QFile f(info.filePath());
            all.insert(path, f.open(QIODevice::ReadOnly) ? f.readAll() : "unreadable");
        }
    }
    // A QMap is ordered by key, so two snapshots compare equal whatever order the file system
    // lists its entries in.
    return all;
}

// Gives an empty text when nothing failed, so it can stand as the message of a QVERIFY2 in either
// case.
QString failureOf(const BatchOutcome& outcome) {
    return outcome.failure ? outcome.failure->reason.error() : QString();
}

// What stands in the way of a batch's writes, found by its checks before anything is written.
enum class Obstacle {
    // The other values are set up on disk by the switch in targetsAreCheckedBeforeWriting; a new
    // one needs a case there and a row in its data function.
    None,
    BinFolderMissing,
    BinIsAFile,
    BankBinIsAFolder,
    ParGenLinksToNothing,
    ConfigurationIsAFile,
    ConfigurationLinksToNothing,
    GsdFileIsAFolder
};

} // namespace

// Lets Obstacle be the type of a data column. The macro specialises a Qt template, so it has to
// stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Obstacle)

class TestBatch : public QObject {
    Q_OBJECT
private slots:
    void csvRecords_data();
    void csvRecords();
    void csvFaults_data();
    void csvFaults();
    void csvSeparators_data();
    void csvSeparators();
    void csvEncoding();
    void csvBounds_data();
    void csvBounds();
    void refusals_data();
    void refusals();
    void gsdNamesAreCheckedToo_data();
    void gsdNamesAreCheckedToo();
    void missingColumnsKeepWhatIsThere();
    void writesWhatTheStepsWouldWrite();
    void stationNameBlanks_data();
    void stationNameBlanks();
    void targetsAreCheckedBeforeWriting_data();
    void targetsAreCheckedBeforeWriting();
    void planChecks_data();
    void planChecks();
#ifndef _WIN32
    void fullDiskChangesNoConfiguration();
#endif
};

void TestBatch::csvRecords_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<QStringList>>("records");
    // Line numbers count from 1 and give the line on which a record starts.
    QTest::addColumn<QList<int>>("lines");

    QTest::newRow("plain") << "a,b\nc,d\n"
                           << QList<QStringList>{{"a", "b"}, {"c", "d"}} << QList<int>{1, 2};
    QTest::newRow("CR LF, no last line end")
        << "a,b\r\nc,d" << QList<QStringList>{{"a", "b"}, {"c", "d"}} << QList<int>{1, 2};
    QTest::newRow("CR alone") << "a\rb" << QList<QStringList>{{"a"}, {"b"}} << QList<int>{1, 2};
    QTest::newRow("quoted comma and quote")
        << "\"Line 4, \"\"left\"\"\",x\n"
        << QList<QStringList>{{"Line 4, \"left\"", "x"}} << QList<int>{1};
    QTest::newRow("line break inside quotes")
        << "\"two\r\nlines\",x\nnext,y\n"
        << QList<QStringList>{{"two\r\nlines", "x"}, {"next", "y"}} << QList<int>{1, 3};
    // A line of two commas is three empty fields, not a blank line, and a comma at the end of a
    // line leaves an empty last field.
    QTest::newRow("empty fields") << ",,\n\"\",x,\n"
                                  << QList<QStringList>{{"", "", ""}, {"", "x", ""}}
                                  << QList<int>{1, 2};
    QTest::newRow("blank lines passed over")
        << "\n\na\n\n\nb\n"
        << QList<QStringList>{{"a"}, {"b"}} << QList<int>{3, 6};
    // A quote opens a quoted field only as the field's first character; after the 5 it is ordinary
    // text.
    QTest::newRow("quote inside a bare field stays")
        << "5\" panel,x\n"
        << QList<QStringList>{{"5\" panel", "x"}} << QList<int>{1};
    QTest::newRow("blanks kept") << " a , b \n"
                                 << QList<QStringList>{{" a ", " b "}} << QList<int>{1};
}

void TestBatch::csvRecords() {
    QFETCH(QString, text);
    const QList<CsvRecord> read = csv(text);
    QTEST(fieldsOf(read), "records");
    QList<int> lines;
    for (const CsvRecord& r : read)
        lines << r.line;
    QTEST(lines, "lines");
}

void TestBatch::csvFaults_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("said");
    QTest::newRow("quote never closed") << "a,b\nc,\"d\ne\n"
                                        << "line 2: a quoted field is never";
    QTest::newRow("text after closing quote") << "a\n\"b\"c,d\n"
                                              << "line 2: text after";
}

void TestBatch::csvFaults() {
    QFETCH(QString, text);
    QFETCH(QString, said);
    const Result<QList<CsvRecord>> read = readCsv(text);
    QVERIFY(!read.ok());
    // Compares the start alone, which fixes the line number and the kind of fault but leaves the
    // rest of the wording free.
    QVERIFY2(read.error().startsWith(said), qPrintable(read.error()));
}

void TestBatch::csvSeparators_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<QStringList>>("records");
    using Records = QList<QStringList>;
    QTest::newRow("commas") << "name,ip\nA;1,10.0.0.1\n"
                            << Records{{"name", "ip"}, {"A;1", "10.0.0.1"}};
    // As a spreadsheet in a German locale saves it, line ends and all.
    QTest::newRow("semicolons") << "name;ip;station_name\r\n\"Kessel, Süd\";10.0.0.1;kt\r\n"
                                << Records{{"name", "ip", "station_name"},
                                           {"Kessel, Süd", "10.0.0.1", "kt"}};
    QTest::newRow("the header tells, not a row") << "name\nA;B\n" << Records{{"name"}, {"A;B"}};
    QTest::newRow("a quoted semicolon in a comma header") << "\"a;b;c\",d\nx,y\n"
                                                          << Records{{"a;b;c", "d"}, {"x", "y"}};
    QTest::newRow("blank lines before the header") << "\n\r\nname;ip\nA;1\n"
                                                   << Records{{"name", "ip"}, {"A", "1"}};
}

void TestBatch::csvSeparators() {
    QFETCH(QString, text);
    QFETCH(QList<QStringList>, records);
    const Result<QList<CsvRecord>> read = readCsv(text);
    QVERIFY2(read.ok(), qPrintable(read.error()));
    QList<QStringList> fields;
    for (const CsvRecord& record : read.value())
        fields << record.fields;
    QCOMPARE(fields, records);
}

void TestBatch::csvEncoding() {
    QCOMPARE(decodeCsvBytes("\xEF\xBB\xBFname\n").value(), QStringLiteral("name\n"));
    QCOMPARE(decodeCsvBytes("Stra\xC3\x9F"
                            "e")
                 .value(),
             QStringLiteral("Straße"));
    // Windows-1252, as a spreadsheet's plain "CSV" saves it, is not guessed at: the message names
    // the format that saves what is read.
    const Result<QString> ansi = decodeCsvBytes("Stra\xDF"
                                                "e");
    QVERIFY(!ansi.ok());
    QVERIFY2(ansi.error().contains("\"CSV UTF-8\""), qPrintable(ansi.error()));
}

void TestBatch::csvBounds_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("records"); // -1: refused
    QTest::addColumn<QString>("said");

    const QString header = QStringLiteral("name\n");
    // One comma fewer than the bound gives exactly MaxCsvFields fields. The casts to qsizetype are
    // needed because a streamed value must have the very type of its column.
    QTest::newRow("fields up to the bound")
        << QString(MaxCsvFields - 1, u',') << qsizetype(1) << "";
    QTest::newRow("a field too many")
        << header + "a\n" + QString(MaxCsvFields, u',') + "\nb\n"
        << qsizetype(-1) << QStringLiteral("line 3: more than %1 fields").arg(MaxCsvFields);
    QTest::newRow("a line of commas")
        << header + QString(1 << 20, u',') << qsizetype(-1)
        << QStringLiteral("line 2: more than %1 fields").arg(MaxCsvFields);
    // Commas inside quotes separate nothing, so 1,024 of them are still a single field.
    QTest::newRow("quoted commas are one field") << "\"" + QString(1 << 10, u',') + "\"\n"
                                                 << qsizetype(1) << "";
    // The header is not counted as a row, but it is a record, hence MaxCsvRows + 1 records in all.
    QTest::newRow("rows up to the bound")
        << header + QStringLiteral("a\n").repeated(MaxCsvRows) << MaxCsvRows + 1 << "";
    QTest::newRow("a row too many")
        << header + QStringLiteral("a\n").repeated(MaxCsvRows + 1) << qsizetype(-1)
        << QStringLiteral("line %1: more than %2 rows").arg(MaxCsvRows + 2).arg(MaxCsvRows);
    // Twice as many blank lines as rows allowed, and still just two records: the header and a.
    QTest::newRow("blank lines are not rows")
        << header + QString(2 * MaxCsvRows, u'\n') + "a" << qsizetype(2) << "";
}

// A file of commas or of short lines is refused at its line, not read into many times its size.
void TestBatch::csvBounds() {
    QFETCH(QString, text);
    QFETCH(qsizetype, records);
    QFETCH(QString, said);
    const Result<QList<CsvRecord>> read = readCsv(text);
    // A count of -1 makes the right side false, so this one line expects success or refusal as the
    // row says. A wrong outcome returns here, before value() or error() is used.
    QCOMPARE(read.ok(), records >= 0);
    if (read.ok())
        QCOMPARE(read.value().size(), records);
    else
        QVERIFY2(read.error().startsWith(said), qPrintable(read.error()));
}

void TestBatch::refusals_data() {
    QTest::addColumn<QString>("rows");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("message"); // text number as "#n", else a word of the message

    QTest::newRow("unknown column") << "name,colour\nA,red\n"
                                    << 1 << "colour"
                                    << "unknown";
    QTest::newRow("no name column") << "ip\n1.2.3.4\n"
                                    << 1 << "name"
                                    << "missing";
    QTest::newRow("column twice") << "name,ip,ip\nA,1.2.3.4,1.2.3.4\n"
                                  << 1 << "ip"
                                  << "twice";
    QTest::newRow("empty name") << kHeader + ",10.0.0.1,255.0.0.0,,s,1,1,1\n"
                                << 2 << "name"
                                << "#45";
    QTest::newRow("name with a path") << "name\n../x\n"
                                      << 2 << "name"
                                      << "#43";
    // Checked before writing, not found out by the first row that cannot be created.
    QTest::newRow("name longer than a folder name") << "name\n" + QString(256, u'x') + "\n"
                                                    << 2 << "name"
                                                    << "#43";
    QTest::newRow("too few fields") << "name,ip\nA\n"
                                    << 2 << ""
                                    << "1 fields";
    QTest::newRow("octet out of range") << "name,ip\nA,10.0.300.1\n"
                                        << 2 << "ip"
                                        << "#867";
    QTest::newRow("not an address") << "name,mask\nA,255.255.0\n"
                                    << 2 << "mask"
                                    << "A.B.C.D";
    QTest::newRow("gateway checked when given") << "name,gateway\nA,10.0.0.x\n"
                                                << 2 << "gateway"
                                                << "#876";
    QTest::newRow("station address") << "name,id\nA,126\n"
                                     << 2 << "id"
                                     << "#172";
    QTest::newRow("bytes in") << "name,bytes_in\nA,245\n"
                              << 2 << "bytes_in"
                              << "#173";
    QTest::newRow("bytes out") << "name,bytes_out\nA,-1\n"
                               << 2 << "bytes_out"
                               << "#174";
    // A converter's name (16 characters, the image's room) is kept; one more is refused.
    QTest::newRow("station name too long") << "name,station_name\nA,abcdefghijklmnopq\n"
                                           << 2 << "station_name"
                                           << "16";
    QTest::newRow("station name with a control") << "name,station_name\nA,\"kt\x1b[2J\"\n"
                                                 << 2 << "station_name"
                                                 << "U+001B";
    QTest::newRow("station name beyond one byte a character")
        << "name,station_name\nA,kt\xe2\x82\xac\n"
        << 2 << "station_name"
        << "cannot hold";
    QTest::newRow("name twice, case aside") << "name\nLine4\nline4\n"
                                            << 3 << "name"
                                            << "line 2";
    QTest::newRow("address twice") << "name,ip\nA,10.0.0.7\nB,10.0.0.007\n"
                                   << 3 << "ip"
                                   << "line 2";
    // Compared as the checks read them, so a hexadecimal or padded octet is the same address.
    QTest::newRow("address twice, hexadecimal") << "name,ip\nA,10.0.0.7\nB,10.0.0.$7\n"
                                                << 3 << "ip"
                                                << "line 2";
    QTest::newRow("address twice, padded") << "name,ip\nA,10.0.0.7\nB,10.0x0.0. 7\n"
                                           << 3 << "ip"
                                           << "line 2";
    QTest::newRow("mask octet out of range") << "name,mask\nA,255.255.256.0\n"
                                             << 2 << "mask"
                                             << "#871";
    QTest::newRow("unreadable stored values") << "name\nStored\n"
                                              << 2 << "name"
                                              << "could not";
}

void TestBatch::refusals() {
    QFETCH(QString, rows);
    QFETCH(QString, message);
    Projects projects;
    projects.make("Stored", "<?xml version=\"1.0\"?><Par_Gen/>");
    const BatchPlan plan = planBatch(csv(rows), projects.path());
    // A row's own refusal, or (an address given twice) the plan's problem at that row.
    QCOMPARE(plan.refusals.size() + plan.problems.size(), 1);
    if (!plan.problems.isEmpty()) {
        const PlanProblem& p = plan.problems.front();
        QTEST(p.line, "line");
        QTEST(p.column, "column");
        LangStrings texts;
        texts.Load_Default_Lang();
        QVERIFY2(planProblemText(p, texts).contains(message),
                 qPrintable(planProblemText(p, texts)));
        return;
    }
    const BatchRefusal& r = plan.refusals.front();
    QTEST(r.line, "line");
    QTEST(r.column, "column");
    if (message.startsWith('#'))
        QCOMPARE(r.reason.textNumber(), message.mid(1).toInt());
    else
        QVERIFY2(r.reason.error().contains(message), qPrintable(r.reason.error()));
    QVERIFY(!QFileInfo::exists(projects.path() + "/A"));
}

void TestBatch::gsdNamesAreCheckedToo_data() {
    QTest::addColumn<QString>("rows");
    QTest::addColumn<int>("line");
    // Both names lead to the same GSD file, A.gsd, so the second row is refused although the two
    // configurations could stand side by side.
    QTest::newRow("A and A.gsd") << "name\nA\nA.gsd\n" << 3;
    QTest::newRow("case aside") << "name\nA.GSD\na\n" << 3;
    // 253 letters fit into a file name of 255, but the four characters of ".gsd" bring it to 257.
    QTest::newRow("too long with the suffix") << "name\n" + QString(253, u'x') + "\n" << 2;
}

// With --gsd-dir every GSD file name is checked before anything is written.
void TestBatch::gsdNamesAreCheckedToo() {
    QFETCH(QString, rows);
    Projects projects;
    QTemporaryDir gsd;
    const BatchPlan plan = planBatch(csv(rows), projects.path(), gsd.path());
    QCOMPARE(plan.refusals.size(), 1);
    QTEST(plan.refusals.front().line, "line");
    // Without GSD files the same rows are fine.
    QVERIFY(planBatch(csv(rows), projects.path()).refusals.isEmpty());
}

void TestBatch::missingColumnsKeepWhatIsThere() {
    Projects projects;
    // Holds an address and a slave id but no bytes_in, so values kept from the file can be told
    // from the one the row brings.
    projects.make("Old", "<Par_Gen><PROFINET_IP1>192</PROFINET_IP1><PROFINET_IP2>168</PROFINET_IP2>"
                         "<PROFINET_IP3>5</PROFINET_IP3><PROFINET_IP4>9</PROFINET_IP4>"
                         "<PROFIBUS_SLAVE_ID_DEV>7</PROFIBUS_SLAVE_ID_DEV></Par_Gen>");
    // The row for Old lays its 64 over the stored values; New has no folder yet and starts from
    // the defaults.
    const BatchPlan plan = planBatch(csv("name,bytes_in\nOld,64\nNew,8\n"), projects.path());
    QVERIFY(plan.refusals.isEmpty());
    QCOMPARE(plan.entries.size(), 2);
    const BatchEntry& old = plan.entries[0];
    QVERIFY(old.exists);
    QCOMPARE(old.fields.ip, (std::array<QString, 4>{"192", "168", "5", "9"}));
    QCOMPARE(old.fields.slaveId, QStringLiteral("7"));
    QCOMPARE(old.fields.bytesIn, QStringLiteral("64"));
    const BatchEntry& fresh = plan.entries[1];
    QVERIFY(!fresh.exists);
    ParGenFields expected = parGenDefaultFields();
    expected.bytesIn = "8";
    // Compares all the fields at once, so a default changed by accident shows up as well.
    QCOMPARE(fresh.fields, expected);
}

void TestBatch::stationNameBlanks_data() {
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("name"); // the configuration's
    QTest::addColumn<QString>("station");
    QTest::newRow("quoted: its blanks are the converter's") << "A,\" kt-a \"\n"
                                                            << "A"
                                                            << " kt-a ";
    QTest::newRow("quoted and guarded") << "A,\"'=kt \"\n"
                                        << "A"
                                        << "=kt ";
    QTest::newRow("unquoted: blanks around the field go") << "A, kt-a \n"
                                                          << "A"
                                                          << "kt-a";
    QTest::newRow("a quoted name is trimmed all the same") << "\" A \",kt\n"
                                                           << "A"
                                                           << "kt";
}

// Blanks at the ends of a quoted station name are bytes of the image: a CSV writer quotes them
// (scan --csv does), and batch keeps them; elsewhere, blanks around a field are the typist's.
void TestBatch::stationNameBlanks() {
    QFETCH(QString, row);
    QFETCH(QString, name);
    QFETCH(QString, station);
    Projects projects;
    const BatchPlan plan = planBatch(csv("name,station_name\n" + row), projects.path());
    if (!plan.refusals.isEmpty())
        QFAIL(qPrintable(plan.refusals.front().reason.error()));
    QCOMPARE(plan.entries.front().name, name);
    QCOMPARE(plan.entries.front().fields.stationName, station);
}

void TestBatch::planChecks_data() {
    QTest::addColumn<QString>("rows");
    QTest::addColumn<bool>("allowSameNames");
    QTest::addColumn<QStringList>("problems"); // "line column rule"
    const auto add = [](const char* name, const QString& rows, const QStringList& problems,
                        bool allowSameNames = false) {
        QTest::newRow(name) << rows << allowSameNames << problems;
    };
    add("a sound plan",
        "name,ip,station_name,id,segment\nA,10.0.0.7,kt-a,5,S1\nB,10.0.0.8,kt-b,6,S1\n", {});
    add("IP twice", "name,ip\nA,10.0.0.7\nB,10.0.0.7\n", {"3 ip ip_twice"});
    // A batch writes configurations: what its file does not give is each one's own.
    add("IPs not given", "name\nA\nB\n", {});
    add("station name twice in one subnet", "name,ip,station_name\nA,10.0.0.7,kt\nB,10.0.0.8,kt\n",
        {"3 station_name station_name_twice"});
    add("station names not given", "name,ip\nA,10.0.0.7\nB,10.0.0.8\n", {});
    add("--allow-same-names", "name,ip,station_name\nA,10.0.0.7,kt\nB,10.0.0.8,kt\n", {}, true);
    add("PROFIBUS address twice on a segment",
        "name,ip,station_name,id,segment\nA,10.0.0.7,kt-a,5,S1\nB,10.0.0.8,kt-b,5,S1\n",
        {"3 id profibus_address_twice"});
    add("the stored address on a segment",
        "name,ip,station_name,segment\nA,10.0.0.7,kt-a,S1\nB,10.0.0.8,kt-b,S1\n",
        {"3 id profibus_address_twice"});
    add("empty segments", "name,id,segment\nA,5,\nB,5,\n", {});
    add("gateway outside its subnet", "name,ip,mask,gateway\nA,10.0.0.7,255.255.255.0,10.0.1.1\n",
        {"2 gateway gateway_outside_subnet"});
    add("bytes against the last GSD file", "name,bytes_in,bytes_out\nG,64,20\nH,64,20\n",
        {"2 bytes_in bytes_differ_from_gsd"});
    // A row refused for its own values is not written, so it takes no part.
    add("a refused row takes no part", "name,ip,id\nA,10.0.0.7,5\nB,10.0.0.7,0\n", {});
    add("every problem at once",
        "name,ip,mask,gateway,station_name,id,segment\n"
        "A,10.0.0.7,255.255.255.0,10.0.9.1,kt,5,S1\n"
        "B,10.0.0.7,255.255.255.0,,kt,5,S1\n",
        {"2 gateway gateway_outside_subnet", "3 ip ip_twice", "3 station_name station_name_twice",
         "3 id profibus_address_twice"});
}

// The rows kept are checked as one plan, every problem listed with its line, column and rule.
void TestBatch::planChecks() {
    QFETCH(QString, rows);
    QFETCH(bool, allowSameNames);
    Projects projects;
    PlanCheckOptions checks;
    checks.allowSameNames = allowSameNames;
    // G's PLC knows 100 bytes from the converter and 20 to it.
    checks.lastGsd = [](const QString& name) -> std::optional<GsdLengths> {
        if (name == QLatin1String("G"))
            return GsdLengths{20, 100};
        return std::nullopt;
    };
    const BatchPlan plan = planBatch(csv(rows), projects.path(), std::nullopt, checks);
    QStringList problems;
    for (const PlanProblem& p : plan.problems)
        problems << QStringLiteral("%1 %2 %3").arg(p.line).arg(p.column, planRuleId(p.rule));
    QTEST(problems, "problems");
    QCOMPARE(plan.fileRefused, false);
}

void TestBatch::writesWhatTheStepsWouldWrite() {
    Projects projects;
    QTemporaryDir gsd;
    const BatchPlan plan =
        planBatch(csv(kHeader + "\"Line 4, left\",10.0.0.7,255.255.255.0,,KT-Left,5,32,16\n"),
                  projects.path());
    QVERIFY(plan.refusals.isEmpty());
    const BatchOutcome outcome = writeBatch(plan.entries, projects.path(), gsd.path());
    QVERIFY2(!outcome.failure, qPrintable(failureOf(outcome)));
    QCOMPARE(outcome.written.size(), 1);
    const BatchWritten* written = &outcome.written.front();
    const QString dir = projects.path() + "/Line 4, left";
    QCOMPARE(QDir::fromNativeSeparators(written->parGen), dir + "/ParGen.xml");
    // The dialog reads back what the row said, capitals and all: a row may be a converter's
    // own name from scan --csv, which must come back byte for byte.
    const Result<ParGenReading> back = readParGenForDialog(written->parGen);
    QCOMPARE(back->fields, plan.entries.front().fields);
    QCOMPARE(back->fields.stationName, QStringLiteral("KT-Left"));
    // The image is the one step 4 builds from that file.
    DeviceImage step4;
    QVERIFY(step4.Make_Bin(written->parGen).ok());
    QFile image(written->image);
    QVERIFY(image.open(QIODevice::ReadOnly));
    QCOMPARE(image.readAll(), step4.image());
    const ImageReport report = inspectImage(step4.image());
    QCOMPARE(report.ipAddress, (std::array<std::uint8_t, 4>{10, 0, 0, 7}));
    QCOMPARE(report.slaveId, 5);
    // The GSD file is named after the configuration, with the master's view of the counts.
    QCOMPARE(QDir::fromNativeSeparators(*written->gsd), gsd.path() + "/Line 4, left.gsd");
    QFile gsdFile(*written->gsd);
    QVERIFY(gsdFile.open(QIODevice::ReadOnly));
    // The file step 3 writes from the same ParGen.xml, byte for byte, and it holds both counts.
    const Result<GsdLengths> lengths = readParGenForGsd(written->parGen);
    QVERIFY(lengths.ok());
    const QByteArray gsdText = gsdFile.readAll();
    QCOMPARE(gsdText, buildGsdText(lengths->inputLength, lengths->outputLength));
    QCOMPARE(lengths->inputLength + lengths->outputLength, 48);
    QVERIFY(gsdText.contains("Max_Data_Len=48"));
}

void TestBatch::targetsAreCheckedBeforeWriting_data() {
    QTest::addColumn<Obstacle>("obstacle");
    QTest::addColumn<int>("line"); // 0: nothing in the way
    QTest::addColumn<QString>("said");
    QTest::newRow("nothing") << Obstacle::None << 0 << "";
    // A configuration whose bin folder went is simply given a new one.
    QTest::newRow("bin folder missing") << Obstacle::BinFolderMissing << 0 << "";
    QTest::newRow("bin is a file") << Obstacle::BinIsAFile << 3 << "not a folder";
    QTest::newRow("bank.bin is a folder") << Obstacle::BankBinIsAFolder << 3 << "not a regular";
#ifndef _WIN32 // QFile::link makes a shortcut file on Windows, no link
    QTest::newRow("ParGen.xml links to nothing")
        << Obstacle::ParGenLinksToNothing << 3 << "link to nothing";
#endif
    QTest::newRow("a file where a new configuration goes")
        << Obstacle::ConfigurationIsAFile << 5 << "not a folder";
#ifndef _WIN32
    QTest::newRow("a link to nothing where a new configuration goes")
        << Obstacle::ConfigurationLinksToNothing << 5 << "not a folder";
#endif
    QTest::newRow("GSD file is a folder") << Obstacle::GsdFileIsAFolder << 4 << "not a regular";
}

// What would fail only while writing is refused with its line before anything is written;
// without it the whole batch is written.
void TestBatch::targetsAreCheckedBeforeWriting() {
    QFETCH(Obstacle, obstacle);
    QFETCH(int, line);
    Projects projects;
    QTemporaryDir gsd;
    const QString root = projects.path();
    projects.make("Alpha", serializeParGen(parGenDefaultFields()));
    projects.make("Beta", serializeParGen(parGenDefaultFields()));
    switch (obstacle) {
    case Obstacle::None:
        break;
    case Obstacle::BinFolderMissing:
        QVERIFY(QDir(root + "/Beta/bin").removeRecursively());
        break;
    case Obstacle::BinIsAFile:
        QVERIFY(QDir(root + "/Beta/bin").removeRecursively());
        QVERIFY(QFile(root + "/Beta/bin").open(QIODevice::WriteOnly));
        break;
    case Obstacle::BankBinIsAFolder:
        QVERIFY(QDir().mkpath(root + "/Beta/bin/bank.bin"));
        break;
    case Obstacle::ParGenLinksToNothing:
        QVERIFY(QFile::remove(root + "/Beta/ParGen.xml"));
        QVERIFY(QFile::link(root + "/gone.xml", root + "/Beta/ParGen.xml"));
        break;
    case Obstacle::ConfigurationIsAFile:
        QVERIFY(QFile(root + "/Delta").open(QIODevice::WriteOnly));
        break;
    case Obstacle::ConfigurationLinksToNothing:
        QVERIFY(QFile::link(root + "/gone", root + "/Delta"));
        break;
    case Obstacle::GsdFileIsAFolder:
        QVERIFY(QDir().mkdir(gsd.path() + "/Alpha.gsd"));
        break;
    }
    const QMap<QString, QByteArray> before = snapshot(root);
    const QMap<QString, QByteArray> gsdBefore = snapshot(gsd.path());

    const BatchPlan plan =
        planBatch(csv("name,id\nGamma,5\nBeta,6\nAlpha,7\nDelta,8\n"), root, gsd.path());
    if (line != 0) {
        QCOMPARE(plan.refusals.size(), 1);
        const BatchRefusal& r = plan.refusals.front();
        QCOMPARE(r.line, line);
        QCOMPARE(r.column, QStringLiteral("name"));
        QFETCH(QString, said);
        QVERIFY2(r.reason.error().contains(said), qPrintable(r.reason.error()));
        QCOMPARE(snapshot(root), before);
        QCOMPARE(snapshot(gsd.path()), gsdBefore);
        return;
    }
    QCOMPARE(plan.refusals.size(), 0);
    const BatchOutcome outcome = writeBatch(plan.entries, root, gsd.path());
    QVERIFY2(!outcome.failure, qPrintable(failureOf(outcome)));
    for (const QString name : {"Gamma", "Beta", "Alpha", "Delta"}) {
        QVERIFY(readParGenForDialog(root + "/" + name + "/ParGen.xml").ok());
        QCOMPARE(QFileInfo(root + "/" + name + "/bin/bank.bin").size(), 2048);
        QVERIFY(QFileInfo(gsd.path() + "/" + name + ".gsd").isFile());
    }
}

#ifndef _WIN32
// A disk that fills up half-way through a batch: every configuration stays as it was, with no
// temporary file and no new folder left. Needs root for the small disk.
void TestBatch::fullDiskChangesNoConfiguration() {
    const testing::SmallDisk disk;
    if (!disk.mounted())
        QSKIP(disk.skipReason());
    const QString root = disk.path() + "/PROJECTS";
    const QString gsd = disk.path() + "/gsd";
    QVERIFY(QDir().mkdir(root) && QDir().mkdir(gsd));
    const BatchPlan first = planBatch(csv("name,id\nAlpha,5\nBeta,6\n"), root, gsd);
    QVERIFY(first.refusals.isEmpty());
    QVERIFY(!writeBatch(first.entries, root, gsd).failure);
    const QMap<QString, QByteArray> before = snapshot(disk.path());

    // Room for a few of the new files, not for all of them.
    disk.fill();
    QFile filler(disk.path() + "/filler");
    QVERIFY(filler.resize(filler.size() - 6 * 4096));

    QString rows = QStringLiteral("name,id\nAlpha,7\nGamma,8\nBeta,9\n");
    for (int i = 0; i < 10; ++i)
        rows += QStringLiteral("New%1,%2\n").arg(i).arg(10 + i);
    const BatchPlan second = planBatch(csv(rows), root, gsd);
    QVERIFY(second.refusals.isEmpty());
    const BatchOutcome outcome = writeBatch(second.entries, root, gsd);
    QVERIFY(outcome.failure);
    QVERIFY2(failureOf(outcome).contains(systemErrorText(ENOSPC)), qPrintable(failureOf(outcome)));
    QVERIFY2(outcome.failure->line > 2, "the disk was full before the first row");
    QVERIFY(outcome.written.isEmpty());
    QCOMPARE(snapshot(disk.path(), QStringLiteral("filler")), before);
}
#endif

// Runs on a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestBatch)
#include "tst_batch.moc"
