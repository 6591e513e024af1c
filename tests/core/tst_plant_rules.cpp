// The plant's rules that need no network: address ranges, names for found converters, the
// configuration a converter's image comes from, the fields two images differ in, and the CSV a
// scan writes.

#include "batch/CsvReader.h"
#include "batch/CsvWriter.h"
#include "common/Ipv4Text.h"
#include "image/ConfigRecord.h"
#include "image/DeviceImage.h"
#include "localisation/LangStrings.h"
#include "localisation/ShownTexts.h"
#include "localisation/TextIds.h"
#include "plant/AddressRange.h"
#include "plant/ConfigurationNames.h"
#include "plant/ConverterImage.h"
#include "plant/PlantState.h"
#include "plant/ScanCsv.h"

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QTest>

using namespace velmarix;

namespace {

QByteArray imageWith(const std::function<void(ConfigRecord&)>& change) {
    ConfigRecord record;
    // The reset comes before the change, so a test names just the fields it cares about and the
    // others hold the reset values in both images of a comparison.
    Reset_Config(record);
    change(record);
    return imageOf(record);
}

// Zeroes the whole field first, or the end of a longer earlier name would remain behind a shorter
// one. The copy has no bound of its own: the name must not be longer than Station_Name. A name
// that fills the field leaves no zero at its end.
void setName(ConfigRecord& record, const QByteArray& name) {
    record.Station_Name.fill(0);
    std::copy(name.begin(), name.end(), record.Station_Name.begin());
}

} // namespace

class TestPlantRules : public QObject {
    Q_OBJECT
private slots:
    void addressRanges_data();
    void addressRanges();
    void namesForFoundConverters_data();
    void namesForFoundConverters();
    void pulledConfigurationRebuildsTheImage_data();
    void pulledConfigurationRebuildsTheImage();
    void userFieldDifferencesInTheDialogsWords();
    void scanCsvReadsBackAsWritten();
    void scanCsvFileNames_data();
    void scanCsvFileNames();
    void statesAsTheJsonDocumentListsThem();
    void windowStatesInTheWindowsLanguage_data();
    void windowStatesInTheWindowsLanguage();
};

void TestPlantRules::addressRanges_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count"); // -1: refused
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");

    QTest::newRow("/24: its hosts") << "10.0.0.77/24" << 254 << "10.0.0.1"
                                    << "10.0.0.254";
    QTest::newRow("/16: the largest") << "10.1.0.0/16" << 65534 << "10.1.0.1"
                                      << "10.1.255.254";
    // With two addresses there is no network or broadcast address to leave out, so both count.
    QTest::newRow("/31: both") << "10.0.0.4/31" << 2 << "10.0.0.4"
                               << "10.0.0.5";
    QTest::newRow("/32: one") << "127.0.0.9/32" << 1 << "127.0.0.9"
                              << "127.0.0.9";
    QTest::newRow("a span") << "10.0.0.250-10.0.1.3" << 10 << "10.0.0.250"
                            << "10.0.1.3";
    QTest::newRow("a span of one") << "10.0.0.7-10.0.0.7" << 1 << "10.0.0.7"
                                   << "10.0.0.7";
    QTest::newRow("no multicast, no 0/8") << "223.255.255.254-224.0.0.1" << 2 << "223.255.255.254"
                                          << "223.255.255.255";
    QTest::newRow("/15: too large") << "10.0.0.0/15" << -1 << ""
                                    << "";
    // Both ends count, so this is 65536 + 1 = 65537 addresses, just three more than the /16 above
    // gives.
    QTest::newRow("a span too large") << "10.0.0.0-10.1.0.0" << -1 << ""
                                      << "";
    QTest::newRow("backwards") << "10.0.0.9-10.0.0.1" << -1 << ""
                               << "";
    QTest::newRow("no length") << "10.0.0.0/" << -1 << ""
                               << "";
    QTest::newRow("signed length") << "10.0.0.0/+24" << -1 << ""
                                   << "";
    QTest::newRow("hexadecimal") << "0x0a.0.0.0/24" << -1 << ""
                                 << "";
    QTest::newRow("one address alone") << "10.0.0.7" << -1 << ""
                                       << "";
}

void TestPlantRules::addressRanges() {
    QFETCH(QString, text);
    QFETCH(int, count);
    const Result<std::vector<std::uint32_t>> range = parseAddressRange(text);
    if (count < 0) {
        QVERIFY(!range.ok());
        // The refusal has to quote the range as typed, so that the user can see which one it was.
        QVERIFY(range.error().contains(text));
        return;
    }
    QVERIFY2(range.ok(), qPrintable(range.error()));
    QCOMPARE(int(range->size()), count);
    QTEST(dottedText(range->front()), "first");
    QTEST(dottedText(range->back()), "last");
}

void TestPlantRules::namesForFoundConverters_data() {
    QTest::addColumn<QList<QByteArray>>("stations");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("as they are") << QList<QByteArray>{"kt-line4", "boiler_2"}
                                 << QStringList{"kt-line4", "boiler_2"};
    QTest::newRow("characters a folder should not hold") << QList<QByteArray>{"a/b", "..",
                                                                              "x\x1b"
                                                                              "y",
                                                                              "k t"}
                                                         << QStringList{"a_b", "__", "x_y", "k_t"};
    QTest::newRow("empty") << QList<QByteArray>{""} << QStringList{"converter"};
    // Windows reserves these names in either letter case, so they get an underscore; "console"
    // merely begins like one and stays. The dot at the end of "LPT9." does not survive either.
    QTest::newRow("names Windows keeps for devices")
        << QList<QByteArray>{"CON", "com1", "LPT9.", "console"}
        << QStringList{"CON_", "com1_", "LPT9_", "console"};
    QTest::newRow("twice, letter case aside")
        << QList<QByteArray>{"kt", "KT", "kt"} << QStringList{"kt", "KT-10-0-0-2", "kt-10-0-0-3"};
}

void TestPlantRules::namesForFoundConverters() {
    QFETCH(QList<QByteArray>, stations);
    QList<FoundConverter> found;
    for (qsizetype i = 0; i < stations.size(); ++i)
        found.append(
            {stations[i], dottedDecimalAddress(QStringLiteral("10.0.0.%1").arg(i + 1)).value()});
    QTEST(configurationNamesFor(found), "names");
}

void TestPlantRules::pulledConfigurationRebuildsTheImage_data() {
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<QStringList>("notRebuilt");

    QTest::newRow("reset values") << imageWith([](ConfigRecord&) {}) << QStringList{};
    QTest::newRow("every setting") << imageWith([](ConfigRecord& r) {
        r.IP_Address = {10, 0, 0, 7};
        r.Subnet_Mask = {255, 255, 0, 0};
        r.Gateway = {10, 0, 0, 1};
        setName(r, "kt-line4");
        r.Slave_ID = 125;
        r.Bytes_In = 244;
        r.Bytes_Out = 1;
    }) << QStringList{};
    // A gateway of four 0xFF octets is the image's way to say that there is none, and it has to
    // come back as those same octets.
    QTest::newRow("no gateway") << imageWith([](ConfigRecord& r) { r.Gateway.fill(0xFF); })
                                << QStringList{};
    QTest::newRow("a station name of 16 bytes")
        << imageWith([](ConfigRecord& r) { setName(r, "abcdefghijklmnop"); }) << QStringList{};
    QTest::newRow("Latin-1 in the station name")
        << imageWith([](ConfigRecord& r) { setName(r, "k\xe4t"); }) << QStringList{};
    // A value the dialog would not take must be carried over as it is. Clamping it would build
    // another image than the converter's.
    QTest::newRow("out of the dialog's range")
        << imageWith([](ConfigRecord& r) { r.Bytes_In = -5; }) << QStringList{};
    QTest::newRow("a field of another model")
        << imageWith([](ConfigRecord& r) { r.Field_B1 = 7; }) << QStringList{"Field_B1"};
    // The name as text ends at the first zero byte, so the "x" at index 5 is lost on the way
    // through the settings. The image then differs, and Station_Name has to be named.
    QTest::newRow("bytes after the station name's end") << imageWith([](ConfigRecord& r) {
        setName(r, "kt");
        r.Station_Name[5] = 'x';
    }) << QStringList{"Station_Name"};
}

// The image a pulled configuration builds is the converter's, byte for byte, unless fields
// outside the settings say otherwise, and then those are named.
void TestPlantRules::pulledConfigurationRebuildsTheImage() {
    QFETCH(QByteArray, image);
    QFETCH(QStringList, notRebuilt);
    const PulledConfiguration pulled = pullConfiguration(image);
    QCOMPARE(pulled.fieldsNotRebuilt, notRebuilt);
    // Holds in both directions: a differing image with no field named fails, and so does a field
    // named for an equal image. The line after it checks that the settings alone are enough to
    // build the rebuilt image.
    QCOMPARE(pulled.rebuilt == image, notRebuilt.isEmpty());
    QCOMPARE(imageOfFields(pulled.fields), pulled.rebuilt);
}

void TestPlantRules::userFieldDifferencesInTheDialogsWords() {
    const QByteArray mine = imageWith([](ConfigRecord& r) {
        r.IP_Address = {10, 0, 0, 7};
        setName(r, "kt-a");
        r.Bytes_Out = 16;
    });
    const QByteArray theirs = imageWith([](ConfigRecord& r) {
        r.IP_Address = {10, 0, 0, 8};
        setName(r, "kt-b");
        r.Bytes_Out = 16;
        r.Field_C6 = 3;
    });
    // The equal Bytes_Out is not listed. Field_C6 differs too but is no user setting, so it is
    // missing here and turns up in the comparison of the fixed fields below.
    const QList<UserFieldDifference> differences =
        userFieldDifferences(inspectImage(mine), inspectImage(theirs));
    QCOMPARE(differences.size(), 2);
    QCOMPARE(differences[0].label, int(text::ParGenIpAddress));
    QCOMPARE(differences[0].configured, QString("10.0.0.7"));
    QCOMPARE(differences[0].device, QString("10.0.0.8"));
    QCOMPARE(differences[1].label, int(text::ParGenStationName));
    QCOMPARE(differingImageFields(mine, theirs, FieldsCompared::Fixed), QStringList{"Field_C6"});
}

void TestPlantRules::scanCsvReadsBackAsWritten() {
    const QStringList awkward{"Boiler, north", "say \"hi\"", " padded ", "line\nbreak", "",
                              "plain",         "a;b"};
    // readCsv() is not told the separator, so it has to find it in the text. Each separator also
    // occurs inside a value, and a second record follows to show that the line break within a
    // field did not end the first.
    for (const QChar separator : {u',', u';'}) {
        const Result<QList<CsvRecord>> read =
            readCsv(csvRecordText(awkward, separator) + csvRecordText({"x"}, separator));
        QVERIFY(read.ok());
        QCOMPARE(read->size(), 2);
        QCOMPARE(read->front().fields, awkward);
    }
    // The spreadsheet's form of a scan reads back as the scan's own, field for field.
    const QList<ScannedConverter> found{{0x0A000007, imageOf([] {
                                             ConfigRecord r;
                                             Reset_Config(r);
                                             r.Slave_ID = 7;
                                             return r;
                                         }())}};
    const Result<QString> spreadsheet = decodeCsvBytes(scanCsvForSpreadsheet(found, u';'));
    QVERIFY(spreadsheet.ok());
    const Result<QList<CsvRecord>> fromSpreadsheet = readCsv(spreadsheet.value());
    const Result<QList<CsvRecord>> fromScan = readCsv(scanCsvText(found, false));
    QVERIFY(fromSpreadsheet.ok() && fromScan.ok());
    // The heading and one converter.
    QCOMPARE(fromSpreadsheet->size(), 2);
    for (qsizetype i = 0; i < fromScan->size(); ++i)
        QCOMPARE(fromSpreadsheet->at(i).fields, fromScan->at(i).fields);
    // The bytes are the UTF-8 byte order mark, by which a spreadsheet program recognises the
    // encoding.
    QVERIFY(scanCsvForSpreadsheet(found, u';').startsWith("\xEF\xBB\xBFname;ip;mask;"));
}

void TestPlantRules::scanCsvFileNames_data() {
    QTest::addColumn<QString>("range");
    QTest::addColumn<QString>("name");
    QTest::newRow("a subnet") << "10.0.0.0/24"
                              << "plant-10.0.0.0_24-2027-01-03.csv";
    QTest::newRow("from, to") << " 10.0.0.1-10.0.0.40 "
                              << "plant-10.0.0.1-10.0.0.40-2027-01-03.csv";
    QTest::newRow("no range") << ""
                              << "plant-2027-01-03.csv";
    // The backslash, the colon, "*" and "?" each become an underscore. The dots may stay, since
    // "plant-" stands before them and the name cannot be a parent folder.
    QTest::newRow("what a folder cannot hold") << "..\\a:b*?"
                                               << "plant-.._a_b__-2027-01-03.csv";
}

void TestPlantRules::scanCsvFileNames() {
    QFETCH(QString, range);
    // The date is passed in, so the expected names do not depend on the day the test runs.
    QTEST(scanCsvFileName(range, QDate(2027, 1, 3)), "name");
}

QTEST_GUILESS_MAIN(TestPlantRules)
// Scripts rely on the identifiers, people on the words: docs/json.md lists every state with
// its word in the text output, exactly as the tool reports it.
void TestPlantRules::statesAsTheJsonDocumentListsThem() {
    QFile doc(QStringLiteral(VELMARIX_JSON_DOC));
    QVERIFY(doc.open(QIODevice::ReadOnly | QIODevice::Text));
    // Captures the identifier between backticks and then the second column up to its closing bar.
    static const QRegularExpression row(R"(^\s*\| `([a-z_]+)` \| ([^|]+) \|)");
    QMap<QString, QString> documented;
    const QStringList lines = QString::fromUtf8(doc.readAll()).split(u'\n');
    // The table of states: from its heading to the first line that is no row.
    qsizetype i = lines.indexOf(QStringLiteral("  | `state` | in the text output | from |"));
    QVERIFY(i >= 0);
    // Two lines on from the heading skips it and the line of dashes under it. The heading is
    // looked up as an exact line, so rewording it in the document fails the test above instead of
    // comparing an empty table.
    for (i += 2; i < lines.size(); ++i) {
        const QRegularExpressionMatch m = row.match(lines[i]);
        if (!m.hasMatch())
            break;
        documented.insert(m.captured(1), m.captured(2).trimmed());
    }
    // Comparing two maps finds a state missing on either side as well as a differing word, while
    // the order of the table's rows does not matter.
    QMap<QString, QString> reported;
    for (const PlantStateRow& state : plantStateRows())
        reported.insert(stateId(state.state), stateWord(state.state));
    QCOMPARE(documented, reported);
}

void TestPlantRules::windowStatesInTheWindowsLanguage_data() {
    QTest::addColumn<PlantState>("state");
    for (const PlantState state : windowStates())
        QTest::newRow(stateRow(state).id) << state;
}

// The window shows a state's word in its language, and a translator is asked for it; the
// command-line tool prints the English of the same text.
void TestPlantRules::windowStatesInTheWindowsLanguage() {
    QFETCH(PlantState, state);
    const int number = stateRow(state).word.text;
    // A text number not listed here would not be offered to a translator.
    QVERIFY(shownTextNumbers().contains(number));
    LangStrings texts;
    texts.Load_Default_Lang();
    // The call without texts has to give the default English word, and the one with texts the
    // replaced word. That shows the second reads the object it is given and not a built-in word.
    QCOMPARE(stateWord(state), texts.text(number));
    texts.setText(number, QStringLiteral("übersetzt"));
    QCOMPARE(stateWord(state, texts), QStringLiteral("übersetzt"));
}

#include "tst_plant_rules.moc"
