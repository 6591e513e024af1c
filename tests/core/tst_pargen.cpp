/*
 * Exercises how the ParGen fields are written to XML, read back, checked and, for the station
 * name, lower-cased. The file tests go through writeParGen or raw bytes in a temporary folder and
 * then readParGenForDialog; the in-memory ones pass a parsed document to dialogFieldsFrom or
 * gsdLengthsFrom. Rows come from the slot with the same name plus _data, and each row gets its own
 * folder, so no state passes from one to the next. Reading keeps texts as they stand, valid or
 * not; judging them is left to Controllo_Dati.
 */
#include "localisation/TextIds.h"
#include "pargen/ParGenChecks.h"
#include "pargen/ParGenFile.h"
#include "pargen/StationName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace velmarix;

// QTest::addColumn and QFETCH carry values in QVariant, so both types must be declared as
// metatypes before the first data slot uses them.
Q_DECLARE_METATYPE(ParGenFields)
Q_DECLARE_METATYPE(std::optional<int>)

namespace {

// Ends the whole program when the fixture does not parse: QVERIFY returns without a value, so it
// cannot stand in a helper that has to return a document.
ParGenDocument parsed(const QByteArray& xml) {
    ParGenDocument doc;
    const Status status = doc.parse(xml);
    if (!status.ok())
        qFatal("fixture is not XML: %s", qPrintable(status.error()));
    return doc;
}

// `bytes` as the ParGen.xml of a fresh folder; gives its path.
QString parGenFileIn(const QTemporaryDir& dir, const QByteArray& bytes) {
    const QString path = dir.path() + "/ParGen.xml";
    // Closed by its destructor when the function returns, so the bytes are on disk before a caller
    // opens the path.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write the fixture");
    return path;
}

// Fields that pass the checks with four empty gateway octets, because the default leaves the
// gateway unticked. Ticking it is then enough to make them fail.
ParGenFields valid() {
    ParGenFields f = parGenDefaultFields();
    f.gateway = {"", "", "", ""};
    return f;
}

} // namespace

class TestParGen : public QObject {
    Q_OBJECT
private slots:
    void writesExactDocument();
    void roundTripKeepsTextsAsTyped_data();
    void roundTripKeepsTextsAsTyped();
    void dialogReading_data();
    void dialogReading();
    void gsdReading_data();
    void gsdReading();
    void fileStates();
    void survivesNastyFiles_data();
    void survivesNastyFiles();
    void checks_data();
    void checks();
    void firstNodeDecidesWhetherValuesAreRead_data();
    void firstNodeDecidesWhetherValuesAreRead();
    void stationNameLowerCaseKeepsTheLength_data();
    void stationNameLowerCaseKeepsTheLength();
};

void TestParGen::writesExactDocument() {
    // Compared byte for byte: two-space indents, plain line feeds, an empty text as a self-closed
    // element. The version comment stands after the root; ahead of it, it would be the first node
    // and the dialog reading would ignore the values.
    const QByteArray expected = "<Par_Gen>\n"
                                "  <PROFINET_IP1>192</PROFINET_IP1>\n"
                                "  <PROFINET_IP2>168</PROFINET_IP2>\n"
                                "  <PROFINET_IP3>0</PROFINET_IP3>\n"
                                "  <PROFINET_IP4>5</PROFINET_IP4>\n"
                                "  <PROFINET_SM1>255</PROFINET_SM1>\n"
                                "  <PROFINET_SM2>255</PROFINET_SM2>\n"
                                "  <PROFINET_SM3>255</PROFINET_SM3>\n"
                                "  <PROFINET_SM4>0</PROFINET_SM4>\n"
                                "  <PROFINET_GAT1>192</PROFINET_GAT1>\n"
                                "  <PROFINET_GAT2>168</PROFINET_GAT2>\n"
                                "  <PROFINET_GAT3>0</PROFINET_GAT3>\n"
                                "  <PROFINET_GAT4>1</PROFINET_GAT4>\n"
                                "  <PROFINET_EN_GAT>1</PROFINET_EN_GAT>\n"
                                "  <PROFINET_PORT>34964</PROFINET_PORT>\n"
                                "  <PROFINET_NAME_STA />\n"
                                "  <PROFIBUS_SLAVE_ID_DEV>10</PROFIBUS_SLAVE_ID_DEV>\n"
                                "  <PROFIBUS_SLAVE_BAUDRATE>0</PROFIBUS_SLAVE_BAUDRATE>\n"
                                "  <PROFIBUS_SLAVE_NB_IN>244</PROFIBUS_SLAVE_NB_IN>\n"
                                "  <PROFIBUS_SLAVE_NB_OUT>244</PROFIBUS_SLAVE_NB_OUT>\n"
                                "</Par_Gen>\n"
                                "<!--SW_VERSION = 1.000-->\n";
    ParGenFields f = parGenDefaultFields();
    f.gatewayEnabled = true;
    f.stationName.clear();
    QCOMPARE(serializeParGen(f), expected);
}

void TestParGen::roundTripKeepsTextsAsTyped_data() {
    QTest::addColumn<ParGenFields>("fields");
    QTest::newRow("defaults") << parGenDefaultFields();
    // None of these texts has to be valid to be stored. The blanks must survive without trimming,
    // "$0A" must not turn into a number, and "<&>" must be escaped or the file would no longer
    // parse.
    ParGenFields odd = parGenDefaultFields();
    odd.ip = {" 10", "$0A", "0x0", "007"};
    odd.gateway = {"", "junk", "<&>", "  "};
    odd.stationName = QStringLiteral("a much longer station name é");
    odd.bytesIn = QStringLiteral("+1");
    QTest::newRow("texts as typed") << odd;
    ParGenFields empty = parGenDefaultFields();
    empty.stationName.clear();
    QTest::newRow("empty station name stays empty") << empty;
    // An XML parser turns a literal carriage return, alone or before a line feed, into one line
    // feed. Written raw, "\r\n" would come back as "\n", so the writer has to escape it, for
    // instance as a character reference.
    ParGenFields breaks = parGenDefaultFields();
    breaks.stationName = QStringLiteral("a\rb");
    breaks.gateway = {"\r", "\r\n", "\n", "x"};
    QTest::newRow("carriage returns survive") << breaks;
}

void TestParGen::roundTripKeepsTextsAsTyped() {
    QFETCH(ParGenFields, fields);
    QTemporaryDir dir;
    const QString path = dir.path() + "/ParGen.xml";
    QVERIFY(writeParGen(path, fields).ok());
    const Result<ParGenReading> read = readParGenForDialog(path);
    QVERIFY(read.ok());
    QVERIFY(read->fileExists);
    QCOMPARE(read->fields, fields);
}

void TestParGen::dialogReading_data() {
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<ParGenFields>("expected");

    // The base for the expected rows: a field whose element is absent or not usable keeps its
    // default, so a row changes just what its XML supplies.
    const ParGenFields d = parGenDefaultFields();
    QTest::newRow("no elements") << QByteArray("<Par_Gen/>") << d;
    // PROFINET_IP1 holds 1, yet the default is expected, because the first node is a comment and
    // not the root element.
    QTest::newRow("comment first: every element missing")
        << QByteArray("<!--x--><Par_Gen><PROFINET_IP1>1</PROFINET_IP1></Par_Gen>") << d;

    ParGenFields some = d;
    some.ip[0] = QStringLiteral("1");
    // An element that is present but empty gives an empty text, unlike an absent one, which gives
    // the default. The root is called Other here, so its name does not matter.
    some.stationName = QString();
    some.gatewayEnabled = true;
    QTest::newRow("present, empty and ticked")
        << QByteArray("<Other><PROFINET_NAME_STA></PROFINET_NAME_STA><PROFINET_IP1>1</PROFINET_IP1>"
                      "<PROFINET_EN_GAT>1</PROFINET_EN_GAT></Other>")
        << some;

    ParGenFields firstWins = d;
    firstWins.slaveId = QStringLiteral("first");
    QTest::newRow("doubled element: first counts")
        << QByteArray("<Par_Gen><PROFIBUS_SLAVE_ID_DEV>first</PROFIBUS_SLAVE_ID_DEV>"
                      "<PROFIBUS_SLAVE_ID_DEV>second</PROFIBUS_SLAVE_ID_DEV></Par_Gen>")
        << firstWins;
    // The text 7 stands beside a child element, so it is not taken and the input count stays at
    // the default 244.
    QTest::newRow("element holding an element is missing")
        << QByteArray("<Par_Gen><PROFIBUS_SLAVE_NB_IN>7<b/></PROFIBUS_SLAVE_NB_IN></Par_Gen>") << d;
    // The flag is compared as text without trimming, so " 1" leaves the gateway off, although an
    // octet with a leading blank passes the checks.
    QTest::newRow("gateway flag needs exactly 1")
        << QByteArray("<Par_Gen><PROFINET_EN_GAT> 1</PROFINET_EN_GAT></Par_Gen>") << d;
    ParGenFields verbatim = d;
    verbatim.bytesOut = QStringLiteral(" abc ");
    QTest::newRow("texts verbatim, not parsed")
        << QByteArray("<Par_Gen><PROFIBUS_SLAVE_NB_OUT> abc </PROFIBUS_SLAVE_NB_OUT></Par_Gen>")
        << verbatim;
}

void TestParGen::dialogReading() {
    QFETCH(QByteArray, xml);
    QFETCH(ParGenFields, expected);
    QCOMPARE(dialogFieldsFrom(parsed(xml)), expected);
}

void TestParGen::gsdReading_data() {
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<int>("bytesIn");
    QTest::addColumn<int>("bytesOut");
    // The GSD reading turns texts into numbers, with $ marking hexadecimal: $14 is 1 * 16 + 4 =
    // 20.
    QTest::newRow("both") << QByteArray("<P><PROFIBUS_SLAVE_NB_IN>100</PROFIBUS_SLAVE_NB_IN>"
                                        "<PROFIBUS_SLAVE_NB_OUT>$14</PROFIBUS_SLAVE_NB_OUT></P>")
                          << 100 << 20;
    QTest::newRow("missing counts are 0, not 244") << QByteArray("<P/>") << 0 << 0;
    QTest::newRow("not a number is 0")
        << QByteArray("<P><PROFIBUS_SLAVE_NB_IN>x</PROFIBUS_SLAVE_NB_IN></P>") << 0 << 0;
    // No range is applied here, so -5 comes through unchanged, while the absent input count
    // becomes 0.
    QTest::newRow("out of range kept")
        << QByteArray("<P><PROFIBUS_SLAVE_NB_OUT>-5</PROFIBUS_SLAVE_NB_OUT></P>") << 0 << -5;
}

void TestParGen::gsdReading() {
    QFETCH(QByteArray, xml);
    QFETCH(int, bytesIn);
    QFETCH(int, bytesOut);
    const GsdLengths lengths = gsdLengthsFrom(parsed(xml));
    // The directions cross over: the PROFIBUS_SLAVE_NB_IN count becomes the output length and
    // PROFIBUS_SLAVE_NB_OUT the input length. In the row "both", outputLength is 100 and
    // inputLength is 20.
    QCOMPARE(lengths.outputLength, bytesIn);
    QCOMPARE(lengths.inputLength, bytesOut);
}

void TestParGen::fileStates() {
    QTemporaryDir dir;
    const QString path = dir.path() + "/ParGen.xml";
    Result<ParGenReading> read = readParGenForDialog(path);
    // A file that does not exist is no error: the read succeeds with the defaults, and fileExists
    // tells the two cases apart.
    QVERIFY(read.ok());
    QVERIFY(!read->fileExists);
    QCOMPARE(read->fields, parGenDefaultFields());

    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<Par_Gen><PROFINET_IP1>1</PROFINET_IP1>");
    file.close();
    read = readParGenForDialog(path);
    // A failed read must leave the user's file where it is.
    QVERIFY(QFileInfo::exists(path));
    QVERIFY(!read.ok());
    QVERIFY(read.error().contains(QStringLiteral("line 1")));

    // The initial texts differ from the defaults only in the three PROFIBUS numbers.
    ParGenFields initial = parGenInitialFields();
    QCOMPARE(initial.slaveId, QStringLiteral("0"));
    QCOMPARE(initial.bytesIn, QStringLiteral("0"));
    QCOMPARE(initial.bytesOut, QStringLiteral("0"));
    initial.slaveId = QStringLiteral("10");
    initial.bytesIn = initial.bytesOut = QStringLiteral("244");
    QCOMPARE(initial, parGenDefaultFields());
}

void TestParGen::survivesNastyFiles_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("refusal"); // empty: read, every field at its default
    // A fixed seed gives the same bytes on every run, so a failure can be repeated.
    QRandomGenerator rng(99);
    QByteArray random(1 << 16, Qt::Uninitialized);
    // Fills 65536 / 4 = 16384 whole words. The size must stay a multiple of four, or the last
    // bytes would remain uninitialised.
    rng.fillRange(reinterpret_cast<quint32*>(random.data()), random.size() / 4);
    QTest::newRow("random binary") << random << "is not valid XML";
    QTest::newRow("truncated file")
        << serializeParGen(parGenDefaultFields()).left(200) << "is not valid XML";
    // Deep, yet within the size bound; the outer PROFINET_IP1 holds an element, so it counts as
    // missing.
    QByteArray deep = "<Par_Gen>";
    // Each level takes 14 bytes to open and 15 to close, so 30000 levels and the root come to
    // 870019 bytes, which must still be accepted.
    for (int i = 0; i < 30000; ++i)
        deep += "<PROFINET_IP1>";
    for (int i = 0; i < 30000; ++i)
        deep += "</PROFINET_IP1>";
    QTest::newRow("deep nesting") << deep + "</Par_Gen>" << QString();
    QTest::newRow("10000-character element name")
        << "<Par_Gen><" + QByteArray(10000, 'N') + ">1</" + QByteArray(10000, 'N') + "></Par_Gen>"
        << QString();
    // Well-formed XML of 1048634 bytes, so the refusal has to come from the size and not from the
    // parser.
    QTest::newRow("huge text, past the bound")
        << "<Par_Gen><PROFINET_NAME_STA>" + QByteArray(1 << 20, 'x') +
               "</PROFINET_NAME_STA></Par_Gen>"
        << "is larger than";
}

void TestParGen::survivesNastyFiles() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, refusal);
    QTemporaryDir dir;
    const QString path = parGenFileIn(dir, bytes);
    const Result<ParGenReading> read = readParGenForDialog(path);
    if (!refusal.isEmpty()) {
        QVERIFY(!read.ok());
        QVERIFY2(read.error().contains(refusal), qPrintable(read.error()));
        // A refused read holds no value, so the checks below, which look into it, must not be
        // reached.
        return;
    }
    QVERIFY2(read.ok(), qPrintable(read.error()));
    QVERIFY(read->fileExists);
    QCOMPARE(read->fields, parGenDefaultFields());
    // What was read can be written back and reads the same.
    QVERIFY(writeParGen(path, read->fields).ok());
    QCOMPARE(readParGenForDialog(path)->fields, read->fields);
}

void TestParGen::checks_data() {
    QTest::addColumn<ParGenFields>("fields");
    QTest::addColumn<std::optional<int>>("failure");

    // Applies one change to a new copy of valid(), so a failure in a row can come from that change
    // alone.
    auto with = [](auto change) {
        ParGenFields f = valid();
        change(f);
        return f;
    };
    // An empty optional means that the checks found nothing to report; otherwise it holds the
    // number of the error text.
    const std::optional<int> ok;
    QTest::newRow("defaults, gateway off and empty") << valid() << ok;
    // A leading blank and the prefixes $, 0x and x are accepted; $FF is 255, the highest octet.
    QTest::newRow("blank-prefixed and hex octets") << with([](ParGenFields& f) {
        f.ip = {" 10", "$FF", "0x0", "x1"};
    }) << ok;
    QTest::newRow("ip1 256") << with([](ParGenFields& f) { f.ip[0] = "256"; })
                             << std::optional<int>(text::ErrorIp1);
    // The error texts of the four octets are numbered in a row, so the fourth octet gives ErrorIp1
    // + 3. Mask and gateway follow the same pattern.
    QTest::newRow("ip4 empty") << with([](ParGenFields& f) { f.ip[3] = ""; })
                               << std::optional<int>(text::ErrorIp1 + 3);
    // A blank is allowed before the number but not after it.
    QTest::newRow("ip3 trailing blank")
        << with([](ParGenFields& f) { f.ip[2] = "1 "; }) << std::optional<int>(text::ErrorIp1 + 2);
    QTest::newRow("mask2 negative") << with([](ParGenFields& f) { f.mask[1] = "-1"; })
                                    << std::optional<int>(text::ErrorMask1 + 1);
    // Three fields are wrong, and the second IP octet is the one reported, so the address has to
    // be checked ahead of the mask and the slave ID.
    QTest::newRow("first failure wins") << with([](ParGenFields& f) {
        f.ip[1] = "x";
        f.mask[0] = "x";
        f.slaveId = "0";
    }) << std::optional<int>(text::ErrorIp1 + 1);
    // The same empty octets pass while the box is unticked, so the gateway is checked only when
    // enabled.
    QTest::newRow("gateway ticked and empty")
        << with([](ParGenFields& f) { f.gatewayEnabled = true; })
        << std::optional<int>(text::ErrorGateway1);
    QTest::newRow("gateway4 ticked 300") << with([](ParGenFields& f) {
        f.gatewayEnabled = true;
        f.gateway = {"1", "2", "3", "300"};
    }) << std::optional<int>(text::ErrorGateway1 + 3);
    QTest::newRow("station name not checked")
        << with([](ParGenFields& f) { f.stationName = "Anything At All, even long"; }) << ok;
    // With the rows for 126, 1 and 125, this fixes the accepted slave IDs at 1 to 125, both ends
    // included.
    QTest::newRow("id 0") << with([](ParGenFields& f) { f.slaveId = "0"; })
                          << std::optional<int>(text::ErrorSlaveId);
    QTest::newRow("id 126") << with([](ParGenFields& f) { f.slaveId = "126"; })
                            << std::optional<int>(text::ErrorSlaveId);
    QTest::newRow("id 1") << with([](ParGenFields& f) { f.slaveId = "1"; }) << ok;
    QTest::newRow("id 125 and bytes in 0") << with([](ParGenFields& f) {
        f.slaveId = "125";
        f.bytesIn = "0";
    }) << ok;
    // One above the highest count; 0 and 244 themselves are accepted, as the last row shows.
    QTest::newRow("bytes in 245") << with([](ParGenFields& f) { f.bytesIn = "245"; })
                                  << std::optional<int>(text::ErrorBytesIn);
    QTest::newRow("bytes out 245") << with([](ParGenFields& f) { f.bytesOut = "245"; })
                                   << std::optional<int>(text::ErrorBytesOut);
    QTest::newRow("bytes 0 and 244") << with([](ParGenFields& f) {
        f.bytesIn = "0";
        f.bytesOut = "244";
    }) << ok;
}

void TestParGen::checks() {
    QFETCH(ParGenFields, fields);
    QFETCH(std::optional<int>, failure);
    QCOMPARE(Controllo_Dati(fields).textNumber(), failure);
}

// Supplies main() with a QCoreApplication, so no display is needed. The slots defined below it run
// as well, since the class declares them.
QTEST_GUILESS_MAIN(TestParGen)
void TestParGen::firstNodeDecidesWhetherValuesAreRead_data() {
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<bool>("ignored");
    // 42 differs from the default slave ID 10, so the result shows whether the value was read or
    // ignored.
    const QByteArray body = "<Par_Gen><PROFIBUS_SLAVE_ID_DEV>42</PROFIBUS_SLAVE_ID_DEV></Par_Gen>";
    QTest::newRow("root element first") << body << false;
    // Replaces the name in both the opening and the closing tag, which keeps the document
    // well-formed.
    QTest::newRow("root of another name") << QByteArray(body).replace("Par_Gen", "Other") << false;
    QTest::newRow("byte-order mark is no node") << "\xEF\xBB\xBF" + body << false;
    // The declaration counts as a node here, so even this common opening line makes the reading
    // ignore the values.
    QTest::newRow("XML declaration first") << "<?xml version=\"1.0\"?>\n" + body << true;
    QTest::newRow("comment first") << "<!-- exported -->" + body << true;
    QTest::newRow("processing instruction first") << "<?tool x?>" + body << true;
    QTest::newRow("doctype first") << "<!DOCTYPE Par_Gen>" + body << true;
}

void TestParGen::firstNodeDecidesWhetherValuesAreRead() {
    QFETCH(QByteArray, xml);
    QFETCH(bool, ignored);
    QTemporaryDir dir;
    const QString path = parGenFileIn(dir, xml);

    // The reading rule stands: ignored values read as defaults. The caller is told.
    const Result<ParGenReading> read = readParGenForDialog(path);
    // Ignored values are not a failure: the read succeeds and valuesIgnored carries the news, so a
    // caller that looks at ok() alone would miss it.
    QVERIFY(read.ok());
    QCOMPARE(read->valuesIgnored, ignored);
    QCOMPARE(read->fields.slaveId, ignored ? QStringLiteral("10") : QStringLiteral("42"));
    if (ignored)
        QVERIFY(valuesIgnoredReason(path).contains(QDir::toNativeSeparators(path)));
}

void TestParGen::stationNameLowerCaseKeepsTheLength_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::newRow("ASCII") << "PLC-Line1"
                           << "plc-line1";
    // The full Unicode lower case of U+0130 is an i followed by a combining dot, which would turn
    // 15 characters into 30. One plain i for each is expected instead.
    QTest::newRow("dotted capital I: one character, not two")
        << QString(15, QChar(0x0130)) << QString(15, u'i');
    QTest::newRow("sharp s has no capital to lose") << "Straße"
                                                    << "straße";
    QTest::newRow("Greek") << "ΣΟΦΙΑ"
                           << "σοφια";
    // This letter takes two UTF-16 units, and so does its lower case. Mapping unit by unit would
    // leave it as a capital, so the pair has to be converted as a whole.
    QTest::newRow("outside the BMP")
        << QString::fromUcs4(U"\U00010400x") << QString::fromUcs4(U"\U00010428x");
    // The high surrogate has no partner, since an A follows. It must stay as it is without keeping
    // the A from being lowered.
    QTest::newRow("lone surrogate kept")
        << QString(QChar(0xD800)) + "A" << QString(QChar(0xD800)) + "a";
    QTest::newRow("controls kept") << "A\tB"
                                   << "a\tb";
}

void TestParGen::stationNameLowerCaseKeepsTheLength() {
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    const QString lower = stationNameLowerCase(typed);
    QCOMPARE(lower, stored);
    // Sizes count UTF-16 units. Comparing with the typed text also catches a row whose expected
    // text has the wrong length.
    QCOMPARE(lower.size(), typed.size());
}

#include "tst_pargen.moc"
