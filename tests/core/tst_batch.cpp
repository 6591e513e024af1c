// Many converters from one CSV file: the reader, the checks before anything is written, and
// what is written.

#include "batch/Batch.h"
#include "batch/CsvReader.h"
#include "image/DeviceImage.h"
#include "image/ImageInspect.h"
#include "localisation/TextIds.h"
#include "pargen/ParGenFile.h"
#include "projects/ProjectFolders.h"
#include "steps/DeviceImageUnit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace velmarix;

namespace {

QList<QStringList> fieldsOf(const QList<CsvRecord>& records) {
    QList<QStringList> out;
    for (const CsvRecord& r : records)
        out << r.fields;
    return out;
}

QList<CsvRecord> csv(const QString& text) {
    const Result<QList<CsvRecord>> read = readCsv(text);
    if (!read.ok())
        qFatal("%s", qPrintable(read.error()));
    return read.value();
}

const QString kHeader = "name,ip,mask,gateway,station_name,id,bytes_in,bytes_out\n";

// A program folder's PROJECTS, with configurations made as the configurator makes them.
struct Projects {
    QString path() const { return dir.path(); }
    void make(const QString& name, const QByteArray& parGen = {}) {
        QVERIFY(createProjectFolder(dir.path(), name).ok());
        if (!parGen.isNull()) {
            QFile f(dir.path() + "/" + name + "/ParGen.xml");
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(parGen);
        }
    }
    QTemporaryDir dir;
};

} // namespace

class TestBatch : public QObject {
    Q_OBJECT
private slots:
    void csvRecords_data();
    void csvRecords();
    void csvFaults_data();
    void csvFaults();
    void csvEncoding();
    void refusals_data();
    void refusals();
    void gsdNamesAreCheckedToo_data();
    void gsdNamesAreCheckedToo();
    void missingColumnsKeepWhatIsThere();
    void writesWhatTheStepsWouldWrite();
};

void TestBatch::csvRecords_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<QStringList>>("records");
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
    QTest::newRow("empty fields") << ",,\n\"\",x,\n"
                                  << QList<QStringList>{{"", "", ""}, {"", "x", ""}}
                                  << QList<int>{1, 2};
    QTest::newRow("blank lines passed over")
        << "\n\na\n\n\nb\n"
        << QList<QStringList>{{"a"}, {"b"}} << QList<int>{3, 6};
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
    QVERIFY2(read.error().startsWith(said), qPrintable(read.error()));
}

void TestBatch::csvEncoding() {
    QCOMPARE(decodeCsvBytes("\xEF\xBB\xBFname\n").value(), QStringLiteral("name\n"));
    QCOMPARE(decodeCsvBytes("Stra\xC3\x9F"
                            "e")
                 .value(),
             QStringLiteral("Straße"));
    QVERIFY(!decodeCsvBytes("Stra\xDF"
                            "e")
                 .ok()); // Latin-1 is not guessed at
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
    QTest::newRow("station name too long") << "name,station_name\nA,abcdefghijklmnop\n"
                                           << 2 << "station_name"
                                           << "15";
    QTest::newRow("name twice, case aside") << "name\nLine4\nline4\n"
                                            << 3 << "name"
                                            << "line 2";
    QTest::newRow("address twice") << "name,ip\nA,10.0.0.7\nB,10.0.0.007\n"
                                   << 3 << "ip"
                                   << "line 2";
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
    QCOMPARE(plan.refusals.size(), 1);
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
    QTest::newRow("A and A.gsd") << "name\nA\nA.gsd\n" << 3;
    QTest::newRow("case aside") << "name\nA.GSD\na\n" << 3;
    QTest::newRow("too long with the suffix") << "name\n" + QString(253, u'x') + "\n" << 2;
}

// With --gsd-dir every GSD file name is checked before anything is written.
void TestBatch::gsdNamesAreCheckedToo() {
    QFETCH(QString, rows);
    Projects projects;
    const BatchPlan plan = planBatch(csv(rows), projects.path(), true);
    QCOMPARE(plan.refusals.size(), 1);
    QTEST(plan.refusals.front().line, "line");
    // Without GSD files the same rows are fine.
    QVERIFY(planBatch(csv(rows), projects.path(), false).refusals.isEmpty());
}

void TestBatch::missingColumnsKeepWhatIsThere() {
    Projects projects;
    projects.make("Old", "<Par_Gen><PROFINET_IP1>192</PROFINET_IP1><PROFINET_IP2>168</PROFINET_IP2>"
                         "<PROFINET_IP3>5</PROFINET_IP3><PROFINET_IP4>9</PROFINET_IP4>"
                         "<PROFIBUS_SLAVE_ID_DEV>7</PROFIBUS_SLAVE_ID_DEV></Par_Gen>");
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
    QCOMPARE(fresh.fields, expected);
}

void TestBatch::writesWhatTheStepsWouldWrite() {
    Projects projects;
    QTemporaryDir gsd;
    const BatchPlan plan =
        planBatch(csv(kHeader + "\"Line 4, left\",10.0.0.7,255.255.255.0,,KT-Left,5,32,16\n"),
                  projects.path());
    QVERIFY(plan.refusals.isEmpty());
    const Result<BatchWritten> written =
        writeBatchEntry(plan.entries.front(), projects.path(), gsd.path());
    QVERIFY2(written.ok(), qPrintable(written.error()));
    const QString dir = projects.path() + "/Line 4, left";
    QCOMPARE(written->parGen, dir + "/ParGen.xml");
    // The dialog reads back what the row said.
    const Result<ParGenReading> back = readParGenForDialog(written->parGen);
    QCOMPARE(back->fields, plan.entries.front().fields);
    QCOMPARE(back->fields.stationName, QStringLiteral("kt-left"));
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
    QCOMPARE(*written->gsd, gsd.path() + "/Line 4, left.gsd");
    QFile gsdFile(*written->gsd);
    QVERIFY(gsdFile.open(QIODevice::ReadOnly));
    QVERIFY(!gsdFile.readAll().isEmpty());
}

QTEST_GUILESS_MAIN(TestBatch)
#include "tst_batch.moc"
