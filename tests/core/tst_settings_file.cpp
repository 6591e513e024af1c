/*
 * Pins how the settings are read from and written to XML. Most rows hand bytes straight to
 * parseAppSettings(), while the round trip, missing file and failed write tests go through
 * Save_Setting() or readAppSettings() in a temporary folder of their own. Reading distinguishes
 * two cases: well-formed XML has an ok status even if values fall back to their defaults, and
 * malformed XML gives defaults with an error. notice() covers malformed input and also well-formed
 * input whose root is not the first node.
 */
#include "appsettings/SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace velmarix;

// Lets QTest keep AppSettings in a data column and QFETCH take it out again. The macro specialises
// a template of the global namespace, so it stays outside the unnamed one below.
Q_DECLARE_METATYPE(AppSettings)

namespace {

// Each of the five values differs from its default, so a value that silently fell back shows up in
// the comparison. The root is the very first node, which the rows with something put in front rely
// on.
const QByteArray kFull = "<Conf_Settings><lastproj><projectname>Plant A</projectname></lastproj>"
                         "<lastipadd><ipaddress>10.0.0.7</ipaddress></lastipadd>"
                         "<lastlang><language>Deutsch</language></lastlang>"
                         "<lastinternet><enable_internet>1</enable_internet>"
                         "<enable_update>1</enable_update></lastinternet></Conf_Settings>";

// The two flags come in the order internet, update; swapping them still compiles.
AppSettings make(QString project, QString ip, QString lang, bool internet, bool update) {
    return AppSettings{std::move(project), std::move(ip), std::move(lang), internet, update};
}

} // namespace

class TestSettingsFile : public QObject {
    Q_OBJECT
private slots:
    void reads_data();
    void reads();
    void notWellFormedGivesDefaultsAndError_data();
    void notWellFormedGivesDefaultsAndError();
    void writesExactFile();
    void roundTripAndStableRewrite_data();
    void roundTripAndStableRewrite();
    void missingFileGivesDefaults();
    void failedWriteIsReported_data();
    void failedWriteIsReported();
    void deepNesting();
    void noticeWhenValuesCannotBeRead_data();
    void noticeWhenValuesCannotBeRead();
};

void TestSettingsFile::reads_data() {
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<AppSettings>("expected");

    // Supplies the defaults, so the rows need not repeat the default address.
    const AppSettings d;
    QTest::newRow("all values") << kFull << make("Plant A", "10.0.0.7", "Deutsch", true, true);
    // Values fall back one by one: the language is taken although the other groups are absent.
    QTest::newRow("only language")
        << QByteArray(
               "<Conf_Settings><lastlang><language>Italiano</language></lastlang></Conf_Settings>")
        << make("", d.Last_IP, "Italiano", false, false);
    QTest::newRow("internet without update")
        << QByteArray("<Conf_Settings><lastinternet><enable_internet>1</enable_internet></"
                      "lastinternet></Conf_Settings>")
        << make("", d.Last_IP, "English", true, false);
    // The name of the root is not checked. The copy is needed because replace() changes the array
    // it is called on.
    QTest::newRow("other root name") << QByteArray(kFull).replace("Conf_Settings", "Other")
                                     << make("Plant A", "10.0.0.7", "Deutsch", true, true);
    // The root has to be the first node. With a declaration in front, no value is found and all
    // five are defaults, yet the status stays ok.
    QTest::newRow("declaration first") << "<?xml version=\"1.0\"?>" + kFull << d;
    QTest::newRow("comment first") << "<!-- hand edited -->" + kFull << d;
    QTest::newRow("processing instruction first") << "<?x y?>" + kFull << d;
    // The three bytes mark the encoding and do not count as a node, so the root is still first.
    QTest::newRow("byte-order mark is no node")
        << "\xEF\xBB\xBF" + kFull << make("Plant A", "10.0.0.7", "Deutsch", true, true);
    // Groups are looked up by name, not by position.
    QTest::newRow("groups in another order")
        << QByteArray("<C><lastlang><language>Dansk</language></lastlang>"
                      "<lastproj><projectname>P</projectname></lastproj></C>")
        << make("P", d.Last_IP, "Dansk", false, false);
    // The text is compared with 1 as it stands: neither the blank before the 1 nor the word true
    // switches a flag on.
    QTest::newRow("flags need exactly 1")
        << QByteArray("<C><lastinternet><enable_internet> 1</enable_internet>"
                      "<enable_update>true</enable_update></lastinternet></C>")
        << make("", d.Last_IP, "English", false, false);
    QTest::newRow("flag 01")
        << QByteArray("<C><lastinternet><enable_internet>01</enable_internet></lastinternet></C>")
        << d;
    // An element that is present but empty gives an empty string; the default address is only for
    // an element that is missing or unusable.
    QTest::newRow("empty ip stays empty")
        << QByteArray("<C><lastipadd><ipaddress/></lastipadd></C>")
        << make("", "", "English", false, false);
    // Text of blanks alone is a value too, so the reader must not drop it as indentation.
    QTest::newRow("whitespace kept")
        << QByteArray("<C><lastipadd><ipaddress>  </ipaddress></lastipadd>"
                      "<lastproj><projectname> P </projectname></lastproj></C>")
        << make(" P ", "  ", "English", false, false);
    QTest::newRow("cdata is text")
        << QByteArray("<C><lastlang><language><![CDATA[Fran<ais]]></language></lastlang></C>")
        << make("", d.Last_IP, "Fran<ais", false, false);
    // A value counts only if it is the element's single piece of content. The child b makes two,
    // so the result is the default address and not 1.2.3.4.
    QTest::newRow("child element makes it missing")
        << QByteArray("<C><lastipadd><ipaddress>1.2.3.4<b/></ipaddress></lastipadd></C>") << d;
    QTest::newRow("comment makes it missing")
        << QByteArray("<C><lastipadd><ipaddress>1.2.3.4<!--x--></ipaddress></lastipadd></C>") << d;
    // Not joined to ab: two pieces give the default language, just as with the comment above.
    QTest::newRow("text and cdata is two pieces")
        << QByteArray("<C><lastlang><language>a<![CDATA[b]]></language></lastlang></C>") << d;
    // The first language in the first lastlang wins, so Two and Three are ignored.
    QTest::newRow("first element of a name counts")
        << QByteArray("<C><lastlang><language>One</language><language>Two</language></lastlang>"
                      "<lastlang><language>Three</language></lastlang></C>")
        << make("", d.Last_IP, "One", false, false);
    // The instruction's target is also called language, so a search by node name alone would stop
    // at it.
    QTest::newRow("a processing instruction is no element")
        << QByteArray("<C><lastlang><?language Two?><language>One</language></lastlang></C>")
        << make("", d.Last_IP, "One", false, false);
    // The entity is decoded within the text and does not split it into pieces.
    QTest::newRow("entities")
        << QByteArray("<C><lastproj><projectname>A&amp;B</projectname></lastproj></C>")
        << make("A&B", d.Last_IP, "English", false, false);
}

void TestSettingsFile::reads() {
    QFETCH(QByteArray, xml);
    QFETCH(AppSettings, expected);
    const AppSettingsRead read = parseAppSettings(xml);
    // Holds for the rows that end in defaults as well: missing values are no error.
    QVERIFY(read.status.ok());
    QCOMPARE(read.settings.Project_Name, expected.Project_Name);
    QCOMPARE(read.settings.Last_IP, expected.Last_IP);
    QCOMPARE(read.settings.Language_Name, expected.Language_Name);
    QCOMPARE(read.settings.Enable_Internet, expected.Enable_Internet);
    QCOMPARE(read.settings.Enable_Update, expected.Enable_Update);
}

void TestSettingsFile::notWellFormedGivesDefaultsAndError_data() {
    QTest::addColumn<QByteArray>("xml");
    // Half of the 286 bytes is 143. The project and the address end at byte 124, so both are
    // complete in the data, yet the test expects their defaults.
    QTest::newRow("truncated") << kFull.left(kFull.size() / 2);
    QTest::newRow("empty file") << QByteArray();
    // The length is passed because the data starts with a zero byte, where a plain C string would
    // end.
    QTest::newRow("binary") << QByteArray("\x00\x01\xFF\xFE garbage", 13);
    QTest::newRow("unclosed") << QByteArray("<Conf_Settings><lastproj>");
}

// Nothing read before the error may leak into the settings: it is either the whole file or the
// defaults.
void TestSettingsFile::notWellFormedGivesDefaultsAndError() {
    QFETCH(QByteArray, xml);
    const AppSettingsRead read = parseAppSettings(xml);
    QVERIFY(!read.status.ok());
    QVERIFY(!read.status.error().isEmpty());
    const AppSettings d;
    QCOMPARE(read.settings.Last_IP, d.Last_IP);
    QCOMPARE(read.settings.Language_Name, d.Language_Name);
    QCOMPARE(read.settings.Project_Name, QString());
    QVERIFY(!read.settings.Enable_Internet);
}

void TestSettingsFile::writesExactFile() {
    // Compared byte for byte, including the two-blank indentation, the blank in the empty element
    // and the final line feed. There is no XML declaration, and there must not be one: the reader
    // would then find no values.
    const QByteArray expected = "<Conf_Settings>\n"
                                "  <lastproj>\n"
                                "    <projectname />\n"
                                "  </lastproj>\n"
                                "  <lastipadd>\n"
                                "    <ipaddress>192.168.2.205</ipaddress>\n"
                                "  </lastipadd>\n"
                                "  <lastlang>\n"
                                "    <language>English</language>\n"
                                "  </lastlang>\n"
                                "  <lastinternet>\n"
                                "    <enable_internet>0</enable_internet>\n"
                                "    <enable_update>0</enable_update>\n"
                                "  </lastinternet>\n"
                                "</Conf_Settings>\n";
    QCOMPARE(serializeAppSettings(AppSettings{}), expected);
}

void TestSettingsFile::roundTripAndStableRewrite_data() {
    QTest::addColumn<AppSettings>("settings");
    QTest::newRow("defaults") << AppSettings{};
    // Angle brackets, ampersand and quotes have to be escaped on writing, or the file would not be
    // well-formed or would read back differently.
    QTest::newRow("all set") << make("Plant <A> & \"B\"", "10.0.0.7", "Deutsch", true, true);
    // The address of two blanks must survive although the file is indented with blanks itself.
    QTest::newRow("blanks and unicode") << make(" Größe ", "  ", "日本語", false, true);
    // XML's end-of-line rule would turn a raw CR into LF on reading.
    QTest::newRow("line breaks") << make("a\rb", "1\r\n2", "x\ny", false, false);
}

// Saves, reads, and saves what was read. Equal bytes after the second save show that nothing
// shifts from one rewrite to the next, such as blanks added or characters escaped twice.
void TestSettingsFile::roundTripAndStableRewrite() {
    QFETCH(AppSettings, settings);
    QTemporaryDir dir;
    QVERIFY(Save_Setting(dir.path(), settings).ok());
    QFile f(settingsFilePath(dir.path()));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray first = f.readAll();
    // The root must come first in the file, or the read below would return defaults.
    QVERIFY(first.startsWith("<Conf_Settings>"));

    const AppSettingsRead read = readAppSettings(dir.path());
    QVERIFY(read.fileExists);
    QVERIFY(read.status.ok());
    QCOMPARE(read.settings.Project_Name, settings.Project_Name);
    QCOMPARE(read.settings.Last_IP, settings.Last_IP);
    QCOMPARE(read.settings.Language_Name, settings.Language_Name);
    QCOMPARE(read.settings.Enable_Internet, settings.Enable_Internet);
    QCOMPARE(read.settings.Enable_Update, settings.Enable_Update);

    // Closed first: Windows replaces no file that is open.
    f.close();
    const Status again = Save_Setting(dir.path(), read.settings);
    QVERIFY2(again.ok(), qPrintable(again.error()));
    // Opening again goes by the path, so this reads the file the second save left there.
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), first);
}

void TestSettingsFile::missingFileGivesDefaults() {
    QTemporaryDir dir;
    const AppSettingsRead read = readAppSettings(dir.path());
    QVERIFY(!read.fileExists);
    // No file is no error; fileExists alone tells this case from a file that was read.
    QVERIFY(read.status.ok());
    // The address is spelled out here instead of taken from AppSettings, so a changed default is
    // noticed.
    QCOMPARE(read.settings.Last_IP, QStringLiteral("192.168.2.205"));
}

void TestSettingsFile::failedWriteIsReported_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("blocker"); // a folder made where the file should go
    QTest::newRow("program folder missing") << "no/such/folder"
                                            << "";
    // The folder column is empty, so the save goes to the temporary folder, where a directory
    // already holds the file's name.
    QTest::newRow("a folder in the file's place") << ""
                                                  << "Velmarix.xml";
}

void TestSettingsFile::failedWriteIsReported() {
    QFETCH(QString, folder);
    QFETCH(QString, blocker);
    QTemporaryDir dir;
    if (!blocker.isEmpty())
        QVERIFY(QDir(dir.path()).mkdir(blocker));
    const Status saved = Save_Setting(dir.path() + "/" + folder, AppSettings{});
    QVERIFY(!saved.ok());
    // The message has to name the file, so the user can tell what was not saved.
    QVERIFY(saved.error().contains("Velmarix.xml"));
}

// A reader that called itself for each level could run out of stack at 200000 nested elements. The
// document is well-formed but holds no settings, so the result is the defaults with an ok status.
void TestSettingsFile::deepNesting() {
    QByteArray xml;
    for (int i = 0; i < 200000; ++i)
        xml += "<a>";
    for (int i = 0; i < 200000; ++i)
        xml += "</a>";
    const AppSettingsRead read = parseAppSettings(xml);
    QVERIFY(read.status.ok());
    QCOMPARE(read.settings.Last_IP, QStringLiteral("192.168.2.205"));
    // Without the last bracket the outermost element is never closed, which shows that the input
    // is checked to its very end.
    QVERIFY(!parseAppSettings(xml.left(xml.size() - 1)).status.ok());
}

// The tests defined below still run: the class above already declares them, and the moc include
// comes last.
QTEST_GUILESS_MAIN(TestSettingsFile)
void TestSettingsFile::noticeWhenValuesCannotBeRead_data() {
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<bool>("notice");
    QTest::newRow("root first") << kFull << false;
    QTest::newRow("other root name")
        << QByteArray(kFull).replace("Conf_Settings", "Other") << false;
    // Well-formed, so the status is ok, but all values are lost; the notice is the only sign of
    // it.
    QTest::newRow("declaration first") << "<?xml version=\"1.0\"?>" + kFull << true;
    QTest::newRow("comment first") << "<!-- hand edited -->" + kFull << true;
    // The first 20 bytes end inside the lastproj tag.
    QTest::newRow("not well-formed") << kFull.left(20) << true;
}

void TestSettingsFile::noticeWhenValuesCannotBeRead() {
    QFETCH(QByteArray, xml);
    QFETCH(bool, notice);
    const AppSettingsRead read = parseAppSettings(xml);
    // The notice must be absent for a readable file, not merely empty.
    QCOMPARE(read.notice().has_value(), notice);
    if (notice)
        QVERIFY(read.notice()->contains("Velmarix.xml") || !read.status.ok());
}

#include "tst_settings_file.moc"
