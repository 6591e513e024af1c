/*
 * Runs the built command-line tool as a process of its own and checks what a user or a script sees
 * of it: exit code, standard output, standard error and the files it leaves. CliFixture supplies a
 * temporary program folder and passes it as --root, so that one test's files never reach another.
 * The functions ending in _data fill a table, and the function of the same name runs once for each
 * row. Within a test the order of the calls matters, as a command works on what the one before it
 * wrote. Tests that need root rights or a small disk skip themselves without them.
 */
#include "ShippedLanguages.h"
#include "SmallDisk.h"
#include "gsd/GsdWriter.h"
#include "pargen/ParGenFile.h"
#include "plant/ConverterImage.h"
#include "plant/ScanCsv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include "JsonContract.h"
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What one run left behind. Two negative exit codes are the fixture's own: -1 for a crash and -2
// for a run that did not finish in time, so neither can pass for one of the codes 0, 1 and 2 that
// the tests expect.
struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// A fresh program folder and the tool run against it.
class CliFixture {
public:
    // `standardOutput`: a file that takes the output instead of the test.
    Run operator()(QStringList arguments, const QString& standardOutput = QString()) const {
        // Each call starts a new process and blocks until it ends, so the files it wrote can be
        // read as soon as the call returns.
        QProcess p;
        // The tool then writes straight into that file and `out` stays empty. A device can be
        // named as well, which is how failedOutputIsAFailure hands the tool an output that refuses
        // every write.
        if (!standardOutput.isEmpty())
            p.setStandardOutputFile(standardOutput);
        // The fixture's --root comes first. A test may put a second --root into its arguments, as
        // fullDiskKeepsTheFile does, and it counts on the later one being used.
        p.start(QStringLiteral(VELMARIX_CLI), QStringList{"--root", root.path()} + arguments);
        if (!p.waitForFinished(20000)) {
            // The second wait collects the killed process before the QProcess is destroyed. The
            // explanation goes into `err`, because that is what the tests print when a check
            // fails.
            p.kill();
            p.waitForFinished();
            return Run{-2, {}, "velmarix-cli did not finish"};
        }
        // QProcess's exit code means nothing after a crash, so the exit status is asked first.
        return Run{p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                   p.readAllStandardOutput(), p.readAllStandardError()};
    }
    // Only joins the two names. The path need not exist, so it serves for files the tool is to
    // create and for those it must not.
    QString path(const QString& relative) const { return root.path() + "/" + relative; }
    // Replaces what an existing file held, since WriteOnly truncates it, but makes no folder: the
    // one above must be there already. A file that cannot be opened ends the whole test program,
    // as no result would mean anything without its input. The bytes are on disk when the function
    // returns, because the QFile closes at its end.
    void write(const QString& relative, const QByteArray& bytes) const {
        QFile f(path(relative));
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write fixture");
        f.write(bytes);
    }
    // A file that is absent or cannot be opened reads as empty. Where the difference matters the
    // tests ask QFile::exists or QFileInfo instead.
    QByteArray read(const QString& relative) const {
        QFile f(path(relative));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Removes the folder with all its content when the fixture goes, so paths from path() hold
    // only as long as the fixture does. It is public for the tests that start the tool with a
    // QProcess of their own.
    QTemporaryDir root;
};

} // namespace

// Qt Test finds the private slots through the meta-object and runs them in the order declared
// here. A slot ending in _data is no test itself: it is called first to fill the table for its
// partner, so the two names have to match.
class TestCli : public QObject {
    Q_OBJECT
private slots:
    void fullWorkflow();
    void exitCodes_data();
    void exitCodes();
    void messagesFollowTheActiveLanguage();
    void gsdNeedsParGenAndForce();
    void inspectRefusesDamagedImage();
    void langTableAndExportAgree();
    void settingsAsJson();
    void langCheck_data();
    void langCheck();
    void failedOutputIsAFailure_data();
    void failedOutputIsAFailure();
    void closedPipeIsAFailure_data();
    void closedPipeIsAFailure();
    void specialFilesNeverHang_data();
    void specialFilesNeverHang();
    void unreadValuesAreNotReplacedSilently();
    void buildsOnlyWhatTheDialogAccepts_data();
    void buildsOnlyWhatTheDialogAccepts();
    void stationNameFromSetToInspect();
    void batch();
    void batchOfAScanWithAnOddConverter_data();
    void batchOfAScanWithAnOddConverter();
    void batchPlanProblemsWriteNothing_data();
    void batchPlanProblemsWriteNothing();
    void imageNeedsParGen();
    void fullDiskKeepsTheFile();
    void writesThroughLinks_data();
    void writesThroughLinks();
    void versionAndHelpWithoutDisplay_data();
    void versionAndHelpWithoutDisplay();
    void rootIsUsedOrRefused_data();
    void rootIsUsedOrRefused();
    void unwritableRootIsRefused();
    void imageKeepsAnExistingFile();
    void batchMakesTheGsdFolder_data();
    void batchMakesTheGsdFolder();
    void batchReadsWhatASpreadsheetSaves_data();
    void batchReadsWhatASpreadsheetSaves();
    void commandTable();
    void pingAsAnOrdinaryUser_data();
    void pingAsAnOrdinaryUser();
    void plansRefuseWhatNoConverterCanBe_data();
    void plansRefuseWhatNoConverterCanBe();
};

// Takes one configuration through new, list, set, image, inspect and gsd. Each step reads what an
// earlier one stored, so a failure early on makes the later checks meaningless, and QCOMPARE
// leaves the function at the first one.
void TestCli::fullWorkflow() {
    CliFixture cli;
    QCOMPARE(cli({"new", "Plant"}).exitCode, 0);
    QCOMPARE(cli({"list"}).out, QByteArray("Plant\n"));
    // Two values are given in a form that changes on the way. The capitals of the station name
    // must come back in lower case, and the address $7D is hexadecimal, 7 * 16 + 13, which inspect
    // has to show as 125.
    Run r = cli({"set", "Plant", "--ip", "10.0.0.7", "--gateway", "10.0.0.254", "--station-name",
                 "PLC-Line1", "--id", "$7D", "--bytes-in", "100", "--bytes-out", "20"});
    QCOMPARE(r.exitCode, 0);
    const QByteArray parGen = cli.read("PROJECTS/Plant/ParGen.xml");
    // ParGen.xml keeps the address in the form it was typed, with its dollar sign. The gateway's
    // own switch is expected at 1 although no option names it: giving --gateway turns it on.
    QVERIFY(parGen.contains("<PROFIBUS_SLAVE_ID_DEV>$7D</PROFIBUS_SLAVE_ID_DEV>"));
    QVERIFY(parGen.contains("<PROFINET_NAME_STA>plc-line1</PROFINET_NAME_STA>"));
    QVERIFY(parGen.contains("<PROFINET_EN_GAT>1</PROFINET_EN_GAT>"));

    // A second set starts from the stored values.
    QCOMPARE(cli({"set", "Plant", "--mask", "255.255.0.0"}).exitCode, 0);
    // The default address begins with 192, as unreadValuesAreNotReplacedSilently shows. A 10 here
    // therefore means that the address of the first set survived a second one that gave only the
    // mask.
    QVERIFY(cli.read("PROJECTS/Plant/ParGen.xml").contains("<PROFINET_IP1>10</PROFINET_IP1>"));

    QCOMPARE(cli({"image", "Plant"}).exitCode, 0);
    // An image has this one size in every test that builds one. Its last four bytes hold the
    // checksum that `checksum_ok` below speaks of.
    QCOMPARE(cli.read("PROJECTS/Plant/bin/bank.bin").size(), 2048);

    // The values are now read back out of the binary image and not out of ParGen.xml, so these
    // checks hold only if the image is written and read with the same layout.
    r = cli({"inspect", "--json", cli.path("PROJECTS/Plant/bin/bank.bin")});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out.count('\n'), 1); // one object, one line
    const QJsonObject json = QJsonDocument::fromJson(r.out).object();
    QCOMPARE(json["ip_address"].toString(), QStringLiteral("10.0.0.7"));
    QCOMPARE(json["subnet_mask"].toString(), QStringLiteral("255.255.0.0"));
    QCOMPARE(json["gateway"].toString(), QStringLiteral("10.0.0.254"));
    QCOMPARE(json["station_name"].toString(), QStringLiteral("plc-line1"));
    QCOMPARE(json["slave_id"].toInt(), 125);
    QCOMPARE(json["bytes_in"].toInt(), 100);
    QCOMPARE(json["bytes_out"].toInt(), 20);
    QVERIFY(json["checksum_ok"].toBool());
    // No gateway is null, as in every command's JSON.
    QCOMPARE(cli({"set", "Plant", "--no-gateway"}).exitCode, 0);
    QCOMPARE(cli({"image", "Plant"}).exitCode, 0);
    r = cli({"inspect", "--json", cli.path("PROJECTS/Plant/bin/bank.bin")});
    QVERIFY2(QJsonDocument::fromJson(r.out).object()["gateway"].isNull(), r.out.constData());
    // set in the one JSON contract: its row and a summary, done or refused with the reason.
    r = cli({"set", "Plant", "--id", "7", "--json"});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(jsonContractBroken(r.out).isEmpty(), qPrintable(jsonContractBroken(r.out)));
    // The state is "replaced" and not "created" because the configuration was there before the
    // command ran.
    QVERIFY(r.out.startsWith("{\"name\":\"Plant\",\"state\":\"replaced\"}\n"));
    // 0 lies just below the range of 1 to 125. Even a refusal has to keep the JSON contract on
    // standard output, so that a script can read the reason without parsing standard error.
    r = cli({"set", "Plant", "--id", "0", "--json"});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(jsonContractBroken(r.out).isEmpty(), qPrintable(jsonContractBroken(r.out)));
    QVERIFY2(r.out.contains("\"state\":\"refused\""), r.out.constData());

    // The name is given without an extension and the tool adds .gsd, which is why the file is read
    // back as plant.gsd.
    QCOMPARE(cli({"gsd", "Plant", "-o", cli.path("plant")}).exitCode, 0);
    // Stored IN 100 / OUT 20 cross over: the GSD's input is 20, its output 100.
    QCOMPARE(cli.read("plant.gsd"), velmarix::buildGsdText(20, 100));
}

// The codes in this table follow one division. 2 stands for a command line that cannot be
// understood, such as an unknown option or a missing argument, and 1 for a well-formed command
// that is refused for its values or for what it finds in the program folder. `message` is a part
// of the expected standard error.
void TestCli::exitCodes_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("no command") << QStringList{} << 2 << QByteArray("Usage");
    QTest::newRow("unknown command")
        << QStringList{"frobnicate"} << 2
        << QByteArray("velmarix-cli: unknown command 'frobnicate'\nTry 'velmarix-cli --help'.");
    // Once the command is known the hint leads to that command's own help. For an option in front
    // of the command, two rows further down among the long options, it can only lead to the
    // general help.
    QTest::newRow("unknown option")
        << QStringList{"set", "P", "--colour", "red"} << 2
        << QByteArray("velmarix-cli: unknown option '--colour'\nTry 'velmarix-cli set --help'.");
    // The option is quoted up to its equals sign, without the value.
    QTest::newRow("unknown option with its value")
        << QStringList{"list", "--colour=red"} << 2
        << QByteArray("velmarix-cli: unknown option '--colour'\n");
    QTest::newRow("unknown short option") << QStringList{"inspect", "-q", "x"} << 2
                                          << QByteArray("velmarix-cli: unknown option '-q'\n");
    QTest::newRow("unknown option of the tool")
        << QStringList{"--colour", "list"} << 2
        << QByteArray("velmarix-cli: unknown option '--colour'\nTry 'velmarix-cli --help'.");
    // Help that was asked for is a success, while the same tool called without a command ends with
    // 2. The empty message is contained in any output, so only the exit code is judged in this
    // row.
    QTest::newRow("help") << QStringList{"--help"} << 0 << QByteArray();
    // The tool sees --root twice here: the fixture's with its folder, then this one as the last
    // argument with nothing behind it.
    QTest::newRow("root without folder")
        << QStringList{"--root"} << 2 << QByteArray("--root needs DIR");
    QTest::newRow("command help") << QStringList{"set", "--help"} << 0 << QByteArray();
    QTest::newRow("empty name") << QStringList{"new", ""} << 1
                                << QByteArray("Error! Name Project is not valid");
    QTest::newRow("existing name")
        << QStringList{"new", "P"} << 1
        << QByteArray("Error! Name project is not valid because directory already exists");
    QTest::newRow("path in name") << QStringList{"new", "../outside"} << 1
                                  << QByteArray("Error! Name project is not valid");
    // Windows would make "Line 9" of it, or no folder at all of a device name.
    QTest::newRow("trailing dot in name")
        << QStringList{"new", "Line 9."} << 1 << QByteArray("Error! Name project is not valid");
    QTest::newRow("device name as name")
        << QStringList{"new", "aux"} << 1 << QByteArray("Error! Name project is not valid");
    QTest::newRow("no such configuration")
        << QStringList{"image", "Q"} << 1 << QByteArray("Error! Project not Valid");
    // The path leads back to the configuration P, which does exist. It must still be refused, so
    // the argument is judged as a name and not by whether a folder can be found through it.
    QTest::newRow("path as configuration")
        << QStringList{"image", "../PROJECTS/P"} << 1 << QByteArray("Error! Project not Valid");
    // Three numbers are no address at all, so this is a wrong command line and ends with 2. The
    // next row has four parts with one out of range, which is a refused value: it ends with 1 and
    // the dialog's message, whose count of the octets starts at 1, so 300 is number 3.
    QTest::newRow("bad address") << QStringList{"set", "P", "--ip", "1.2.3"} << 2
                                 << QByteArray("--ip");
    QTest::newRow("octet out of range")
        << QStringList{"set", "P", "--ip", "1.2.300.4"} << 1
        << QByteArray("Error SNMP!! IP Address 3 must be between 0 and 255");
    // The gateway is looked at because giving it ticks it. A part that is no number gets the same
    // message as one out of range.
    QTest::newRow("gateway checked when ticked")
        << QStringList{"set", "P", "--gateway", "1.2.3.x"} << 1
        << QByteArray("Error SNMP!! GATEWAY IP 4 must be between 0 and 255");
    // 244 is the last number allowed, so 245 is the nearest one to be refused.
    QTest::newRow("bytes out 245")
        << QStringList{"set", "P", "--bytes-out", "245"} << 1
        << QByteArray("Error PROFIBUS Slave!! Number Byte OUT must be between 0 and 244");
    // The name has sixteen letters, one more than fits. Only the limit itself, 15, is looked for
    // in the message.
    QTest::newRow("station name of 16")
        << QStringList{"set", "P", "--station-name", "abcdefghijklmnop"} << 1 << QByteArray("15");
    // The server option takes a scheme, a host and perhaps a port. This row breaks the scheme and
    // the next one adds a path and a query, and both are refused as wrong command lines.
    QTest::newRow("version check: not http")
        << QStringList{"version-check", "--server", "ftp://127.0.0.1"} << 2
        << QByteArray("--server takes http://HOST[:PORT]");
    QTest::newRow("version check: a path of its own")
        << QStringList{"version-check", "--server", "http://127.0.0.1/other?x=1"} << 2
        << QByteArray("--server takes http://HOST[:PORT]");
    QTest::newRow("ping without address") << QStringList{"ping"} << 2 << QByteArray("ADDRESS");
    // P exists, so the only thing wrong is the absent address. The next row turns this round, with
    // an address given and a configuration that does not exist, and ends with 1 instead of 2.
    QTest::newRow("update without address")
        << QStringList{"update", "P"} << 2 << QByteArray("update takes");
    QTest::newRow("update of no configuration")
        << QStringList{"update", "Q", "127.0.0.1"} << 1 << QByteArray("Error! Project not Valid");
    QTest::newRow("lang check of no file")
        << QStringList{"lang", "check", "no-such.lng"} << 1 << QByteArray("no-such.lng");
    QTest::newRow("both gateway options")
        << QStringList{"set", "P", "--gateway", "1.1.1.1", "--no-gateway"} << 2
        << QByteArray("exclude");
}

void TestCli::exitCodes() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, message);
    CliFixture cli;
    // P has to exist before the row's command runs: the set rows need something to refuse to
    // change, and "existing name" needs the clash.
    QCOMPARE(cli({"new", "P"}).exitCode, 0);
    const Run r = cli(arguments);
    QCOMPARE(r.exitCode, exitCode);
    QVERIFY2(r.err.contains(message), r.err.constData());
    // A refused set writes nothing.
    QVERIFY(!QFile::exists(cli.path("PROJECTS/P/ParGen.xml")));
    // This is where "../outside" would have landed, since configurations lie in PROJECTS, one
    // level below the program folder.
    QVERIFY(!QFile::exists(cli.path("outside")));
}

// The active language is the one Velmarix.xml names, and the file is looked up in LANGUAGE under
// that name with .lng added. The test file starts with a UTF-8 byte order mark and holds a single
// text.
void TestCli::messagesFollowTheActiveLanguage() {
    CliFixture cli;
    QCOMPARE(cli({"new", "P"}).exitCode, 0);
    cli.write("LANGUAGE/Deutsch.lng", "\xEF\xBB\xBFSTR172 = Fehler: Stationsadresse 1 bis 125\r\n");
    cli.write("Velmarix.xml",
              "<Conf_Settings><lastlang><language>Deutsch</language></lastlang></Conf_Settings>");
    const Run r = cli({"set", "P", "--id", "0"});
    QCOMPARE(r.exitCode, 1);
    // The whole of standard error is compared, so the translated text must stand alone, without
    // the program's name in front or an English text behind it.
    QCOMPARE(r.err.trimmed(), QByteArray("Fehler: Stationsadresse 1 bis 125"));
}

void TestCli::gsdNeedsParGenAndForce() {
    CliFixture cli;
    QCOMPARE(cli({"new", "P"}).exitCode, 0);
    // new alone leaves no ParGen.xml, so there are no stored values to make a GSD file from.
    Run r = cli({"gsd", "P", "-o", cli.path("x.gsd")});
    QCOMPARE(r.exitCode, 1);
    QVERIFY(r.err.contains(
        "Error! Please set the Set Communication Parameter before to create the GSD file"));
    QVERIFY(!QFile::exists(cli.path("x.gsd")));

    // set without any value is enough to write ParGen.xml with the defaults. Both byte counts
    // default to 244, which the comparison with buildGsdText(244, 244) below relies on.
    QCOMPARE(cli({"set", "P"}).exitCode, 0);
    // An extension in capitals already counts as one: the file to be kept, and later replaced, is
    // x.GSD itself and not a new x.GSD.gsd beside it.
    cli.write("x.GSD", "old");
    r = cli({"gsd", "P", "-o", cli.path("x.GSD")});
    QCOMPARE(r.exitCode, 1);
    QVERIFY(r.err.contains("File already exists!"));
    QCOMPARE(cli.read("x.GSD"), QByteArray("old"));
    QCOMPARE(cli({"gsd", "P", "-o", cli.path("x.GSD"), "--force"}).exitCode, 0);
    QCOMPARE(cli.read("x.GSD"), velmarix::buildGsdText(244, 244));

    // The element is never closed, so this is not XML. --force lets gsd overwrite a file or use
    // odd values, but it cannot supply values that are not there to be read.
    cli.write("PROJECTS/P/ParGen.xml", "<Par_Gen><unclosed>");
    r = cli({"gsd", "P", "-o", cli.path("y"), "--force"});
    QCOMPARE(r.exitCode, 1);
    QVERIFY(r.err.contains("not valid XML"));
    QCOMPARE(cli({"image", "P"}).exitCode, 1);
    QVERIFY(!QFile::exists(cli.path("PROJECTS/P/bin/bank.bin")));
}

void TestCli::inspectRefusesDamagedImage() {
    CliFixture cli;
    QCOMPARE(cli({"new", "P"}).exitCode, 0);
    QCOMPARE(cli({"set", "P", "--id", "5"}).exitCode, 0);
    QCOMPARE(cli({"image", "P", "-o", cli.path("img.bin")}).exitCode, 0);
    QByteArray image = cli.read("img.bin");
    QCOMPARE(image.size(), 2048);
    // Only the content changes; the checksum at the end stays as it was. inspect has to notice the
    // disagreement, name it on standard output and end with 1. stationNameFromSetToInspect does
    // the opposite and renews the checksum after its change.
    image[300] = 9;
    cli.write("damaged.bin", image);
    Run r = cli({"inspect", cli.path("damaged.bin")});
    QCOMPARE(r.exitCode, 1);
    QVERIFY(r.out.contains("Field_E15"));
    // One byte too few and, below, one too many: an image must have exactly 2048 bytes, and
    // neither spare nor absent bytes are let pass.
    cli.write("short.bin", image.left(2047));
    QCOMPARE(cli({"inspect", cli.path("short.bin")}).exitCode, 1);
    cli.write("long.bin", image + "x");
    QCOMPARE(cli({"inspect", cli.path("long.bin")}).exitCode, 1);
}

void TestCli::langTableAndExportAgree() {
    CliFixture cli;
    const Run builtin = cli({"lang", "table"});
    QCOMPARE(builtin.exitCode, 0);
    const QJsonArray texts = QJsonDocument::fromJson(builtin.out).array();
    // The array is indexed by the number of the text. This text has a blank at each end, which
    // must survive the way into JSON.
    QCOMPARE(texts[863].toString(), QStringLiteral(" SNMP "));

    QCOMPARE(cli({"lang", "export", "-o", cli.path("English.lng")}).exitCode, 0);
    const Run readBack = cli({"lang", "table", cli.path("English.lng")});
    QCOMPARE(readBack.exitCode, 0);
    // Comparing the two outputs byte for byte covers every text of the table at once, including
    // those whose blanks or special characters an export could lose.
    QCOMPARE(readBack.out, builtin.out);
    QCOMPARE(cli({"lang", "table", cli.path("missing.lng")}).exitCode, 1);

    // A file's texts on their numbers, up to the last one; English where it has none.
    cli.write("Deutsch.lng", "STR0 = Anfang\r\nSTR949 = Ende\r\n");
    const Run german = cli({"lang", "table", cli.path("Deutsch.lng")});
    QCOMPARE(german.exitCode, 0);
    const QJsonArray germanTexts = QJsonDocument::fromJson(german.out).array();
    QCOMPARE(germanTexts.first().toString(), QStringLiteral("Anfang"));
    QCOMPARE(germanTexts[1].toString(), QStringLiteral("Step 1"));
    QCOMPARE(germanTexts.last().toString(), QStringLiteral("Ende"));
}

void TestCli::settingsAsJson() {
    CliFixture cli;
    cli.write("Velmarix.xml",
              "<Conf_Settings><lastinternet><enable_internet>1</enable_internet></lastinternet>"
              "<lastproj><projectname>P</projectname></lastproj></Conf_Settings>");
    Run r = cli({"settings"});
    QCOMPARE(r.exitCode, 0);
    QJsonObject json = QJsonDocument::fromJson(r.out).object();
    QCOMPARE(json["project_name"].toString(), QStringLiteral("P"));
    // The file says nothing about the address, so this is the built-in default. The values that
    // are absent from Velmarix.xml come out as defaults and not as gaps.
    QCOMPARE(json["last_ip"].toString(), QStringLiteral("192.168.2.205"));
    QCOMPARE(json["language"].toString(), QStringLiteral("English"));
    QCOMPARE(json["enable_internet"].toBool(), true);
    QCOMPARE(json["enable_update"].toBool(), false);

    // A settings file that is cut short makes the command fail, but the JSON is still printed,
    // with the default address in it. A script thus gets an object to read and learns from the
    // exit code that it was not read from the file.
    cli.write("Velmarix.xml", "<Conf_Settings>");
    r = cli({"settings"});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(QJsonDocument::fromJson(r.out).object()["last_ip"].toString(),
             QStringLiteral("192.168.2.205"));
}

void TestCli::langCheck_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("said");

    const QString shipped = QStringLiteral(VELMARIX_SHIPPED_LANGUAGES) + "/";
    // Each shipped language becomes a row of its own, so a failing check names the language it
    // found something in.
    for (const char* name : velmarix::kShippedLanguages)
        QTest::newRow(name) << shipped + QString::fromUtf8(name) + ".lng" << 0
                            << QStringList{"nothing to report"};
    // DRAFT stands for the draft that langCheck writes, whose path is known only once the fixture
    // exists. All five remarks are expected from one run, so the check must go on after its first
    // finding.
    QTest::newRow("a draft") << "DRAFT" << 1
                             << QStringList{"line 2: ignored, does not begin with STR",
                                            "line 3: changes text 1, not 19",
                                            "line 4: ignored, empty text",
                                            "text 9 \"Keine\" begins or ends with blanks",
                                            "text 17 is not translated: \"New Configuration\""};
}

void TestCli::langCheck() {
    QFETCH(QString, file);
    CliFixture cli;
    // The expected messages count these lines from 1, so adding or moving one changes them. The
    // first line starts with /#/ and is not complained about, while the second lacks that mark.
    // The third has no blank before its equals sign and must be reported as changing text 1
    // instead of 19. The fourth is empty after the sign.
    cli.write("draft.lng", "/#/ Deutsch, draft\r\n"
                           "Remark without its mark\r\n"
                           "STR19= Kommunikation\r\n"
                           "STR20 =\r\n"
                           "STR9 = Keine\r\n");
    file.replace("DRAFT", cli.path("draft.lng"));
    const Run r = cli({"lang", "check", file});
    QTEST(r.exitCode, "exitCode");
    QFETCH(QStringList, said);
    for (const QString& line : said)
        QVERIFY2(r.out.contains(line.toUtf8()), r.out.constData());
}

// The rows cover commands that print much, little and JSON. The image row puts its result into a
// file, yet it too must fail when what it says on standard output cannot be written.
void TestCli::failedOutputIsAFailure_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("lang export") << QStringList{"lang", "export"};
    QTest::newRow("lang table") << QStringList{"lang", "table"};
    QTest::newRow("list") << QStringList{"list"};
    QTest::newRow("settings") << QStringList{"settings"};
    QTest::newRow("inspect") << QStringList{"inspect", "IMAGE"};
    QTest::newRow("inspect --json") << QStringList{"inspect", "--json", "IMAGE"};
    QTest::newRow("image") << QStringList{"image", "P"};
    QTest::newRow("overview") << QStringList{"--help"};
}

void TestCli::failedOutputIsAFailure() {
    QFETCH(QStringList, arguments);
    CliFixture cli;
    QCOMPARE(cli({"new", "P"}).exitCode, 0);
    QCOMPARE(cli({"set", "P", "--id", "5"}).exitCode, 0);
    QCOMPARE(cli({"image", "P", "-o", cli.path("img.bin")}).exitCode, 0);
    // The search is case-sensitive, so only the placeholder in capitals becomes a path and the
    // command word image stays as it is.
    arguments.replaceInStrings("IMAGE", cli.path("img.bin"));
    QCOMPARE(cli(arguments, cli.path("out")).exitCode, 0); // works where it can write
    // Linux lets this device be opened but fails every write to it with "No space left on device".
    // The same arguments have just worked with an ordinary file, so the output is the only thing
    // that can make this run fail.
    const Run r = cli(arguments, QStringLiteral("/dev/full"));
    QCOMPARE(r.exitCode, 1);
    // The reason of the failed write itself, not whatever a later call left behind.
    QVERIFY2(r.err.contains("cannot write to standard output: No space left on device"),
             r.err.constData());
}

void TestCli::closedPipeIsAFailure_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("lang export") << QStringList{"lang", "export"};
    QTest::newRow("list") << QStringList{"list"};
    QTest::newRow("overview") << QStringList{"--help"};
}

void TestCli::closedPipeIsAFailure() {
    QFETCH(QStringList, arguments);
    CliFixture cli;
    QCOMPARE(cli({"new", "P"}).exitCode, 0);
    // Standard output is a pipe whose reader has gone before the first byte.
    int fds[2];
    // The reading end is closed before the tool starts, so even its first write meets a pipe
    // without a reader. By default that write would raise SIGPIPE and kill the process.
    QCOMPARE(::pipe(fds), 0);
    ::close(fds[0]);
    QProcess p;
    // The modifier runs in the child after QProcess has set up its channels and just before the
    // program is loaded, so this descriptor takes the place of the pipe QProcess had put on
    // standard output. Only async-signal-safe calls such as dup2 belong here.
    p.setChildProcessModifier([writeEnd = fds[1]] { ::dup2(writeEnd, STDOUT_FILENO); });
    p.start(QStringLiteral(VELMARIX_CLI), QStringList{"--root", cli.root.path()} + arguments);
    // The fixture's call operator cannot be used, as it knows no modifier, so the same time limit
    // is repeated here.
    QVERIFY(p.waitForFinished(20000));
    ::close(fds[1]);
    QCOMPARE(p.exitStatus(), QProcess::NormalExit); // not killed by SIGPIPE
    QCOMPARE(p.exitCode(), 1);
    const QByteArray err = p.readAllStandardError();
    QVERIFY2(err.contains("cannot write to standard output: Broken pipe"), err.constData());
}

// A read from a FIFO without a writer blocks for good, and /dev/zero never reaches its end. Every
// place where the tool reads a file is therefore tried with one or the other, or with both.
void TestCli::specialFilesNeverHang_data() {
    QTest::addColumn<QString>("planted");
    QTest::addColumn<bool>("fifo"); // else a link to /dev/zero
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    // list can do its work without the settings, so it succeeds in spite of the FIFO. For settings
    // the file is the whole subject, and the next row ends with 1.
    QTest::newRow("FIFO Velmarix.xml: list") << "Velmarix.xml" << true << QStringList{"list"} << 0;
    QTest::newRow("FIFO Velmarix.xml: settings")
        << "Velmarix.xml" << true << QStringList{"settings"} << 1;
    QTest::newRow("Velmarix.xml to /dev/zero: settings")
        << "Velmarix.xml" << false << QStringList{"settings"} << 1;
    QTest::newRow("FIFO ParGen.xml: set")
        << "PROJECTS/P/ParGen.xml" << true << QStringList{"set", "P", "--id", "5"} << 1;
    QTest::newRow("FIFO ParGen.xml: image")
        << "PROJECTS/P/ParGen.xml" << true << QStringList{"image", "P"} << 1;
    QTest::newRow("ParGen.xml to /dev/zero: gsd")
        << "PROJECTS/P/ParGen.xml" << false << QStringList{"gsd", "P", "-o", "x"} << 1;
    QTest::newRow("FIFO English.lng: list")
        << "LANGUAGE/English.lng" << true << QStringList{"list"} << 0;
    QTest::newRow("FIFO language file: lang table")
        << "LANGUAGE/Other.lng" << true << QStringList{"lang", "table", "FILE"} << 1;
    QTest::newRow("FIFO image: inspect")
        << "img.bin" << true << QStringList{"inspect", "FILE"} << 1;
    QTest::newRow("/dev/zero image: inspect")
        << "img.bin" << false << QStringList{"inspect", "FILE"} << 1;
    QTest::newRow("FIFO batch file") << "rows.csv" << true << QStringList{"batch", "FILE"} << 1;
    QTest::newRow("batch file to /dev/zero")
        << "rows.csv" << false << QStringList{"batch", "FILE"} << 1;
    // Here the batch file itself is an ordinary one, written by the test under the placeholder
    // BATCH. The FIFO lies where its row's configuration keeps the stored values.
    QTest::newRow("FIFO ParGen.xml: batch")
        << "PROJECTS/P/ParGen.xml" << true << QStringList{"batch", "BATCH"} << 1;
}

// A tool that does hang is stopped by the fixture's time limit and shows up as exit code -2, so
// the test always comes to an end.
void TestCli::specialFilesNeverHang() {
    QFETCH(QString, planted);
    QFETCH(bool, fifo);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    CliFixture cli;
    // new also provides the folders that the planted files go into; without them neither mkfifo
    // nor the link could be made.
    QCOMPARE(cli({"new", "P"}).exitCode, 0);
    const QString path = cli.path(planted);
    if (fifo)
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    arguments.replaceInStrings("FILE", path);
    cli.write("batch.csv", "name,id\nP,5\n");
    arguments.replaceInStrings("BATCH", cli.path("batch.csv"));
    const Run r = cli(arguments);
    QCOMPARE(r.exitCode, exitCode);
    // Commands that succeed without the planted file are not held to any message about it.
    if (exitCode != 0)
        QVERIFY2(r.err.contains("not a regular file"), r.err.constData());
}

void TestCli::unreadValuesAreNotReplacedSilently() {
    CliFixture cli;
    QCOMPARE(cli({"new", "P"}).exitCode, 0);
    // This is well-formed XML, but not in a form the tool takes values from, so the address 42 in
    // it counts as unread.
    const QByteArray handMade = "<?xml version=\"1.0\"?>\n<Par_Gen><PROFIBUS_SLAVE_ID_DEV>42"
                                "</PROFIBUS_SLAVE_ID_DEV></Par_Gen>";
    cli.write("PROJECTS/P/ParGen.xml", handMade);

    // Going on would write the defaults for everything but the address over values the user still
    // has in the file. So set stops, names --force as the way to do it anyway, and leaves the file
    // as it was to the last byte.
    Run r = cli({"set", "P", "--id", "7"});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains("could not be read") && r.err.contains("--force"), r.err.constData());
    QCOMPARE(cli.read("PROJECTS/P/ParGen.xml"), handMade);

    // Building from it goes on with the defaults, and says so.
    r = cli({"image", "P"});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.err.contains("warning") && r.err.contains("could not be read"), r.err.constData());
    r = cli({"gsd", "P", "-o", cli.path("p.gsd")});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.err.contains("could not be read"), r.err.constData());

    // With --force the file is written anew in the tool's own form: the IP starts from the default
    // 192, the address is the 7 just given, and the 42 is lost.
    QCOMPARE(cli({"set", "P", "--id", "7", "--force"}).exitCode, 0);
    QVERIFY(cli.read("PROJECTS/P/ParGen.xml")
                .startsWith("<Par_Gen>\n  <PROFINET_IP1>192</PROFINET_IP1>"));
    QVERIFY(cli.read("PROJECTS/P/ParGen.xml").contains("<PROFIBUS_SLAVE_ID_DEV>7<"));
}

// Each row gives one value that set would have refused, and the message the dialog has for it.
// Negative numbers and an octet above 255 are both there.
void TestCli::buildsOnlyWhatTheDialogAccepts_data() {
    QTest::addColumn<QByteArray>("element");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("station address -5")
        << QByteArray("<PROFIBUS_SLAVE_ID_DEV>-5</PROFIBUS_SLAVE_ID_DEV>")
        << QByteArray("ID Device must be between 1 and 125");
    QTest::newRow("bytes in -1") << QByteArray("<PROFIBUS_SLAVE_NB_IN>-1</PROFIBUS_SLAVE_NB_IN>")
                                 << QByteArray("Number Byte IN must be between 0 and 244");
    QTest::newRow("octet 300") << QByteArray("<PROFINET_SM2>300</PROFINET_SM2>")
                               << QByteArray("SUBNET Mask 2 must be between 0 and 255");
}

void TestCli::buildsOnlyWhatTheDialogAccepts() {
    QFETCH(QByteArray, element);
    QFETCH(QByteArray, message);
    CliFixture cli;
    QCOMPARE(cli({"new", "P"}).exitCode, 0);
    // The file is written by hand because set does not let such values through. It holds the one
    // bad element only, so the message can be about nothing else.
    cli.write("PROJECTS/P/ParGen.xml", "<Par_Gen>" + element + "</Par_Gen>");

    Run r = cli({"image", "P"});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(message), r.err.constData());
    QVERIFY(!QFile::exists(cli.path("PROJECTS/P/bin/bank.bin")));
    r = cli({"gsd", "P", "-o", cli.path("p")});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(message), r.err.constData());
    // Each refusal must come before the output file is opened, so neither an image nor a GSD file
    // may exist by now.
    QVERIFY(!QFile::exists(cli.path("p.gsd")));

    // The engineer may insist; the file's values are used as they stand.
    QCOMPARE(cli({"image", "P", "--force"}).exitCode, 0);
    QCOMPARE(cli.read("PROJECTS/P/bin/bank.bin").size(), 2048);
    // For gsd the same option covers two things: values out of range, as here, and a file in the
    // way, as in gsdNeedsParGenAndForce.
    QCOMPARE(cli({"gsd", "P", "-o", cli.path("p"), "--force"}).exitCode, 0);
}

void TestCli::stationNameFromSetToInspect() {
    CliFixture cli;
    QCOMPARE(cli({"new", "P"}).exitCode, 0);
    // Fifteen dotted capitals lower-case to fifteen characters, not thirty.
    const QString dotted(15, QChar(0x0130));
    QCOMPARE(cli({"set", "P", "--station-name", dotted}).exitCode, 0);
    // Unicode's full lower-casing turns each U+0130 into an i and a combining dot. The name would
    // then have 30 characters and break the limit of 15, so a plain i for each capital is
    // expected.
    QVERIFY(cli.read("PROJECTS/P/ParGen.xml")
                .contains("<PROFINET_NAME_STA>" + QString(15, u'i').toUtf8() + "<"));

    // A station name with a control character is never taken: no ParGen.xml could keep it.
    const Run refused = cli({"set", "P", "--station-name", "a\x1b[2Jb"});
    QCOMPARE(refused.exitCode, 1);
    QVERIFY2(refused.err.contains("control character (U+001B)"), refused.err.constData());

    // Control bytes in an image (from elsewhere) never reach the terminal as they are.
    QCOMPARE(cli({"set", "P", "--station-name", "zqzqzqzq"}).exitCode, 0);
    // The name just set is a filler: eight letters that are easy to find in the image, to be
    // overwritten below.
    QCOMPARE(cli({"image", "P"}).exitCode, 0);
    QByteArray image = cli.read("PROJECTS/P/bin/bank.bin");
    // The replacement is a, escape, [, 2, J, b, a backslash and a zero, eight bytes like the
    // filler, so nothing behind it moves. The length is passed because the text ends in a zero
    // byte of its own.
    image.replace("zqzqzqzq", QByteArray("a\x1b[2Jb\\\0", 8)); // the same length
    quint32 sum = 0;
    // The checksum adds the 2044 bytes in front of it as unsigned values. Without the cast, bytes
    // from 0x80 up would be subtracted wherever char is signed.
    for (qsizetype i = 0; i < 2044; ++i)
        sum += static_cast<unsigned char>(image[i]);
    // The sum is stored with its low byte first. Its largest possible value is 2044 * 255 =
    // 521220, or 0x7F404, which would be stored as 04 F4 07 00. With the right checksum in place
    // inspect accepts the image, and the odd name is all that is left to test.
    for (int i = 0; i < 4; ++i)
        image[2044 + i] = static_cast<char>(sum >> (8 * i));
    cli.write("odd.bin", image);
    const Run r = cli({"inspect", cli.path("odd.bin")});
    QCOMPARE(r.exitCode, 0);
    QVERIFY(!r.out.contains('\x1b'));
    // The escape byte is printed as the four characters \x1b. The backslash that was in the name
    // is doubled, so the two cannot be mistaken for each other, and the name ends at the zero
    // byte.
    QVERIFY2(r.out.contains("station name      a\\x1b[2Jb\\\\\n"), r.out.constData());
}

void TestCli::batch() {
    CliFixture cli;
    QCOMPARE(cli({"new", "Old"}).exitCode, 0);
    QVERIFY(QDir().mkpath(cli.path("gsd")));
    cli.write("rows.csv", "\xEF\xBB\xBFname,ip,gateway,station_name,id\r\n"
                          "Old,10.0.0.7,,kt-old,5\r\n"
                          "\"New, left\",10.0.0.8,10.0.0.1,kt-new,6\r\n");
    // Checked only: each row says what it would do.
    Run r = cli({"batch", cli.path("rows.csv"), "--dry-run"});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.out.contains("line 2: Old: would be replaced\nline 3: New, left: would be "
                            "created\n2 rows checked: 1 would be created, 1 replaced, 0 as they "
                            "are; nothing written."),
             r.out.constData());
    QVERIFY(!QFile::exists(cli.path("PROJECTS/New, left")));
    // Old was there before, but only as new had left it. A dry run must not even add its
    // ParGen.xml.
    QVERIFY(!QFile::exists(cli.path("PROJECTS/Old/ParGen.xml")));

    r = cli({"batch", cli.path("rows.csv"), "--gsd-dir", cli.path("gsd"), "--json"});
    QCOMPARE(r.exitCode, 0);
    const QList<QByteArray> lines = r.out.trimmed().split('\n');
    QCOMPARE(lines.size(), 3); // a row each, and the summary
    QVERIFY2(jsonContractBroken(r.out).isEmpty(), qPrintable(jsonContractBroken(r.out)));
    QCOMPARE(QJsonDocument::fromJson(lines[0]).object()["state"].toString(), "replaced");
    const QJsonObject second = QJsonDocument::fromJson(lines[1]).object();
    QCOMPARE(second["line"].toInt(), 3);
    QCOMPARE(second["name"].toString(), QStringLiteral("New, left"));
    QCOMPARE(second["state"].toString(), "created");
    QCOMPARE(QJsonDocument::fromJson(lines[2]).object()["summary"].toObject()["created"].toInt(),
             1);
    // Once written, a dry run of the same rows leaves both as they are.
    r = cli({"batch", cli.path("rows.csv"), "--dry-run", "--json"});
    // "Unchanged" needs a comparison with what is stored, since by now both configurations exist
    // and would otherwise count as replaced.
    QVERIFY2(jsonContractBroken(r.out).isEmpty(), qPrintable(jsonContractBroken(r.out)));
    QCOMPARE(r.out.count("\"state\":\"unchanged\""), 2);
    QVERIFY(QFile::exists(cli.path("gsd/New, left.gsd")));
    // The same image as the image command builds.
    QCOMPARE(cli({"image", "New, left", "-o", cli.path("again.bin")}).exitCode, 0);
    // Both ways of building have to give the same bytes, so a configuration's image does not
    // depend on which command made it.
    QCOMPARE(cli.read("PROJECTS/New, left/bin/bank.bin"), cli.read("again.bin"));

    // One refused row is named, with the dialog's message in the active language, its line and
    // column, and left out; the other rows are written, and the exit code says not all were.
    cli.write("LANGUAGE/Deutsch.lng", "\xEF\xBB\xBFSTR172 = Fehler: Stationsadresse 1 bis 125\r\n");
    cli.write("Velmarix.xml",
              "<Conf_Settings><lastlang><language>Deutsch</language></lastlang></Conf_Settings>");
    cli.write("bad.csv", "name,id\nOld,7\nThird,0\n");
    // Old has id 7 and is fine, while Third has 0, below the range of 1 to 125. The file names no
    // other column, so Old's remaining values are left as stored.
    r = cli({"batch", cli.path("bad.csv")});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains("line 3, column id: Fehler: Stationsadresse 1 bis 125\n1 row "
                            "refused, not written."),
             r.err.constData());
    QVERIFY2(r.out.contains("1 configurations written."), r.out.constData());
    QVERIFY(cli.read("PROJECTS/Old/ParGen.xml")
                .contains("<PROFIBUS_SLAVE_ID_DEV>7</PROFIBUS_SLAVE_ID_DEV>"));
    QVERIFY(!QFile::exists(cli.path("PROJECTS/Third")));
    // The same as JSON: each row by its line, then a summary, in the one contract; the message
    // in the user's language, the keys not.
    cli.write("bad.csv", "name,id\nOld,8\nThird,0\n");
    r = cli({"batch", cli.path("bad.csv"), "--json"});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(jsonContractBroken(r.out).isEmpty(), qPrintable(jsonContractBroken(r.out)));
    // These checks compare pieces of raw text and so depend on the order of the keys, which is
    // alphabetical: column, line, reason, state. A key added between two of them would break the
    // match.
    QVERIFY2(r.out.contains("\"line\":2,\"name\":\"Old\",\"pargen\""), r.out.constData());
    QVERIFY2(r.out.contains("\"column\":\"id\",\"line\":3,\"reason\":\"Fehler: "
                            "Stationsadresse 1 bis 125\",\"state\":\"refused\""),
             r.out.constData());
    // The total counts both rows, the refused and the replaced one, and "incomplete" tells a
    // script that not everything was written.
    QVERIFY2(r.out.contains("\"ended\":\"incomplete\",\"summary\":{\"created\":0,\"refused\":1,"
                            "\"replaced\":1},\"total\":2"),
             r.out.constData());
    // A row that is no row of the file (another number of fields) shifts what follows: the file
    // is refused whole and nothing is written.
    const QByteArray before = cli.read("PROJECTS/Old/ParGen.xml");
    cli.write("bad.csv", "name,id\nOld,9\nThird,5,6\n");
    r = cli({"batch", cli.path("bad.csv")});
    QCOMPARE(r.exitCode, 1);
    // Old's own row is in order and would have set id 9. The comparison after this check shows
    // that the whole file is looked through before the first write.
    QVERIFY2(r.err.contains("line 3: 3 fields where the header names 2\nNothing was written."),
             r.err.constData());
    QCOMPARE(cli.read("PROJECTS/Old/ParGen.xml"), before);
    // Two refusals of one line are two rows, in the header's order.
    cli.write("bad.csv", "name,foo,bar\nOld,1,2\n");
    r = cli({"batch", cli.path("bad.csv"), "--json"});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(jsonContractBroken(r.out).isEmpty(), qPrintable(jsonContractBroken(r.out)));
    QVERIFY2(r.out.indexOf("\"column\":\"foo\"") < r.out.indexOf("\"column\":\"bar\"") &&
                 r.out.contains("\"summary\":{\"refused\":2},\"total\":2"),
             r.out.constData());
    QCOMPARE(cli.read("PROJECTS/Old/ParGen.xml"), before);
    // A file that is no CSV is told with its line.
    cli.write("broken.csv", "name\n\"open\n");
    r = cli({"batch", cli.path("broken.csv")});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains("line 2"), r.err.constData());
}

// A plan must be refused alike whether it is to be written, only checked, or reported as JSON.
void TestCli::batchPlanProblemsWriteNothing_data() {
    QTest::addColumn<QStringList>("options");
    QTest::newRow("batch") << QStringList{};
    QTest::newRow("--dry-run") << QStringList{"--dry-run"};
    QTest::newRow("--json") << QStringList{"--json"};
}

// Every problem of the plan at once, each with its line, column and rule, and nothing written
// while any stands; --allow-same-names lets through the plan that means its names.
void TestCli::batchPlanProblemsWriteNothing() {
    QFETCH(QStringList, options);
    CliFixture cli;
    cli.write("plant.csv", "name,ip,mask,gateway,station_name,id,segment\n"
                           "A,10.0.0.7,255.255.255.0,10.0.9.1,kt,5,S1\n"
                           "B,10.0.0.7,255.255.255.0,,kt,5,S1\n");
    Run r = cli(QStringList{"batch", cli.path("plant.csv")} + options);
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains("line 2, column gateway: the gateway 10.0.9.1 is outside the "
                            "configuration's own subnet 10.0.0.0/24 (IP 10.0.0.7, mask "
                            "255.255.255.0)\n"
                            "line 3, column ip: the IP 10.0.0.7 is given twice (line 2 too): two "
                            "converters would answer at one address\n"
                            "line 3, column station_name: the station name \"kt\" is given twice "
                            "in the subnet 10.0.0.0/24 (line 2 too): its converters could not be "
                            "told apart\n"
                            "line 3, column id: the PROFIBUS address 5 is given twice on segment "
                            "\"S1\" (line 2 too): two stations at one address stop the segment\n"
                            "If these converters are meant to share their station name, give "
                            "--allow-same-names.\n"
                            "Problems in the plan: 4; nothing was written.\n"),
             r.err.constData());
    QVERIFY(!QFileInfo::exists(cli.path("PROJECTS/A")));
    QVERIFY(!QFileInfo::exists(cli.path("PROJECTS/B")));
    if (options.contains("--json")) {
        QVERIFY2(jsonContractBroken(r.out).isEmpty(), qPrintable(jsonContractBroken(r.out)));
        // The sentence is for people; `rule` names the same finding in a fixed word that a script
        // can compare.
        QVERIFY2(r.out.contains("{\"column\":\"ip\",\"line\":3,\"name\":\"B\",\"reason\":\"the "
                                "IP 10.0.0.7 is given twice (line 2 too): two converters would "
                                "answer at one address\",\"rule\":\"ip_twice\",\"state\":"
                                "\"refused\"}"),
                 r.out.constData());
        QVERIFY2(r.out.contains("\"ended\":\"incomplete\",\"summary\":{\"refused\":4},\"total\":4"),
                 r.out.constData());
    } else {
        // Without --json nothing at all goes to standard output, because no row was carried out.
        QVERIFY2(r.out.isEmpty(), r.out.constData());
    }

    // The plan as meant: its own IPs and segments, one station name on purpose.
    cli.write("plant.csv", "name,ip,mask,gateway,station_name,id,segment\n"
                           "A,10.0.0.7,255.255.255.0,10.0.0.1,kt,5,S1\n"
                           "B,10.0.0.8,255.255.255.0,,kt,5,S2\n");
    // The IPs now differ, and the two addresses 5 are on the segments S1 and S2. What is left is
    // the station name "kt" twice in one subnet, so the count falls from 4 to 1, but even one
    // problem stops everything.
    r = cli(QStringList{"batch", cli.path("plant.csv")} + options);
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains("Problems in the plan: 1; nothing was written."), r.err.constData());
    r = cli(QStringList{"batch", cli.path("plant.csv"), "--allow-same-names"} + options);
    QCOMPARE(r.exitCode, 0);
    // A dry run accepts the plan with the same exit code but must not create B.
    QCOMPARE(QFileInfo::exists(cli.path("PROJECTS/B/ParGen.xml")), !options.contains("--dry-run"));
}

// `writes` says whether configurations may appear on disk. The exit code is 1 in all four rows, so
// a dry run already announces the failure that the real one would have.
void TestCli::batchOfAScanWithAnOddConverter_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("writes");
    QTest::newRow("batch") << QStringList{} << true;
    QTest::newRow("--json") << QStringList{"--json"} << true;
    QTest::newRow("--dry-run") << QStringList{"--dry-run"} << false;
    QTest::newRow("--dry-run --json") << QStringList{"--dry-run", "--json"} << false;
}

// A plant where one converter holds factory zeros (station address 0): its row is named with its
// line and reason, the other converters' configurations are written, and the exit code is 1.
void TestCli::batchOfAScanWithAnOddConverter() {
    QFETCH(QStringList, options);
    QFETCH(bool, writes);
    using namespace velmarix;
    QList<ScannedConverter> converters;
    for (const int id : {1, 0, 3}) {
        ParGenFields fields = parGenDefaultFields();
        fields.ip = {"127", "0", "1", QString::number(id + 10)};
        fields.stationName = QStringLiteral("kt-%1").arg(id);
        fields.slaveId = QString::number(id);
        converters.append({0x7F000100u + std::uint32_t(id + 10), imageOfFields(fields)});
    }
    CliFixture cli;
    // The file is made by scanCsvText and not typed by hand, so the test also fails if its columns
    // and those that batch reads drift apart.
    cli.write("plant.csv", scanCsvText(converters, false).toUtf8());
    const Run r = cli(QStringList{"batch", cli.path("plant.csv")} + options);
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains("line 3, column id: "), r.err.constData());
    QVERIFY2(r.err.contains("1 row refused, not written."), r.err.constData());
    QCOMPARE(QFileInfo::exists(cli.path("PROJECTS/kt-1/ParGen.xml")), writes);
    QCOMPARE(QFileInfo::exists(cli.path("PROJECTS/kt-3/bin/bank.bin")), writes);
    QVERIFY(!QFileInfo::exists(cli.path("PROJECTS/kt-0")));
    if (options.contains("--json")) {
        QVERIFY2(jsonContractBroken(r.out).isEmpty(), qPrintable(jsonContractBroken(r.out)));
        const QList<QByteArray> lines = r.out.trimmed().split('\n');
        // One line for each of the three converters, the refused one included, and the summary at
        // the end.
        QCOMPARE(lines.size(), 4);
        QStringList states;
        for (const QByteArray& line : lines.first(3))
            states << QJsonDocument::fromJson(line).object()["state"].toString();
        const QString made = writes ? "created" : "would_create";
        QCOMPARE(states, (QStringList{made, "refused", made}));
        QCOMPARE(QJsonDocument::fromJson(lines[3]).object()["ended"].toString(), "incomplete");
    } else if (writes) {
        QVERIFY2(r.out.contains("2 configurations written."), r.out.constData());
    } else {
        QVERIFY2(r.out.contains("line 2: kt-1: would be created\nline 4: kt-3: would be created\n"
                                "2 rows checked: 2 would be created, 0 replaced, 0 as they are; "
                                "nothing written."),
                 r.out.constData());
    }
}

// The command line builds no image from a configuration that has no ParGen.xml (an empty one
// would be all defaults, and a folder a killed program left would pass for a configuration).
void TestCli::imageNeedsParGen() {
    CliFixture cli;
    QCOMPARE(cli({"new", "P"}).exitCode, 0);
    Run r = cli({"image", "P"});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains("ParGen.xml"), r.err.constData());
    QVERIFY(!QFileInfo::exists(cli.path("PROJECTS/P/bin/bank.bin")));
    // Nothing but the stored file was lacking: the same call that has just failed succeeds once
    // set has written it.
    QCOMPARE(cli({"set", "P", "--id", "5"}).exitCode, 0);
    r = cli({"image", "P"});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(QFileInfo(cli.path("PROJECTS/P/bin/bank.bin")).size(), 2048);
}

void TestCli::fullDiskKeepsTheFile() {
    // Without one, tst_file_safety covers the writers with a file-size limit.
    const velmarix::testing::SmallDisk disk;
    if (!disk.mounted())
        QSKIP(disk.skipReason());
    // These arguments put a second --root behind the fixture's own, and the later one sends the
    // tool to the small disk. The fixture's folder stays on the ordinary disk and serves below for
    // rows.csv, which can then still be written.
    const QStringList root{"--root", disk.path() + "/R"};
    QVERIFY(QDir().mkdir(disk.path() + "/R"));
    CliFixture cli;
    QCOMPARE(cli(root + QStringList{"new", "P"}).exitCode, 0);
    QCOMPARE(cli(root + QStringList{"set", "P", "--id", "42"}).exitCode, 0);
    const QString parGen = disk.path() + "/R/PROJECTS/P/ParGen.xml";
    QFile file(parGen);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The content is taken while the disk still has room, as the measure for both failures that
    // follow.
    const QByteArray before = file.readAll();
    file.close();
    // The disk is filled only now, because new and the first set need space to succeed.
    disk.fill();
    const Run r = cli(root + QStringList{"set", "P", "--id", "7"});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains("No space left on device"), r.err.constData());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
    file.close();
    // Hidden files are listed too, so a half-written temporary file left beside ParGen.xml would
    // be found.
    QCOMPARE(QDir(disk.path() + "/R/PROJECTS/P").entryList(QDir::Files | QDir::Hidden),
             QStringList{"ParGen.xml"});

    // A batch that meets the full disk says where, and leaves every file whole: the old
    // ParGen.xml as it was, nothing cut short.
    cli.write("rows.csv", "name,id\nP,9\nQ,10\n");
    const Run batch = cli(root + QStringList{"batch", cli.path("rows.csv")});
    QCOMPARE(batch.exitCode, 1);
    // The error is tied to the line of P, the first row, and gives the system's own reason.
    QVERIFY2(batch.err.contains("line 2: ") && batch.err.contains("No space left on device"),
             batch.err.constData());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
}

void TestCli::writesThroughLinks_data() {
    QTest::addColumn<QString>("linkTo"); // "file", "FIFO", "folder" or "nothing"
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("link"); // what the arguments write through a link
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("said");
    // --force: the link exists, and replacing what it leads to is the point here.
    const QStringList image{"image", "P", "-o", "LINK", "--force"};
    // LINK, and BATCH here, are placeholders that the test replaces with paths in the fixture. A
    // batch names no output file: it goes through the link because the link lies where the
    // configuration's own file belongs.
    const QStringList batch{"batch", "BATCH"};
    QTest::newRow("image -o to a file") << "file" << image << "out.bin" << 0 << QByteArray();
    QTest::newRow("image -o to a FIFO")
        << "FIFO" << image << "out.bin" << 1 << QByteArray("not a regular file");
    QTest::newRow("image -o to a folder")
        << "folder" << image << "out.bin" << 1 << QByteArray("not a regular file");
    // A link whose target does not exist is refused. The tool does not create the target.
    QTest::newRow("image -o to nothing")
        << "nothing" << image << "out.bin" << 1 << QByteArray("link to nothing");
    QTest::newRow("batch: ParGen.xml to a file")
        << "file" << batch << "PROJECTS/P/ParGen.xml" << 0 << QByteArray();
    // A write that fails belongs to no column of the file, so it is reported under the row's name.
    QTest::newRow("batch: bank.bin to a folder")
        << "folder" << batch << "PROJECTS/P/bin/bank.bin" << 1
        << QByteArray("line 2, column name: Cannot write");
}

// A link the user made to a file of their own keeps working and stays a link; a link to
// anything else is refused and nothing changes.
void TestCli::writesThroughLinks() {
    QFETCH(QString, linkTo);
    QFETCH(QStringList, arguments);
    QFETCH(QString, link);
    QFETCH(int, exitCode);
    CliFixture cli;
    QCOMPARE(cli({"new", "P"}).exitCode, 0);
    QCOMPARE(cli({"set", "P", "--id", "9"}).exitCode, 0);
    QVERIFY(QDir().mkdir(cli.path("elsewhere")));
    // The target gets a folder to itself, so that the last check can tell whether anything else
    // was left beside it.
    const QString end = cli.path("elsewhere/end");
    // This must come before the link's place is cleared below, as it copies what lies there now.
    // For ParGen.xml those are the values with address 9; out.bin does not exist yet and gets
    // "old" instead.
    if (linkTo == "file")
        cli.write("elsewhere/end", cli.read(link).isEmpty() ? "old" : cli.read(link));
    else if (linkTo == "FIFO")
        QCOMPARE(::mkfifo(QFile::encodeName(end).constData(), 0600), 0);
    else if (linkTo == "folder")
        QVERIFY(QDir().mkdir(end));
    // A link cannot be made where a file already is. For out.bin there is nothing to remove, so
    // the result is not checked.
    QFile::remove(cli.path(link));
    QVERIFY(QFile::link(end, cli.path(link)));
    const QByteArray before = linkTo == "file" ? cli.read("elsewhere/end") : QByteArray();
    cli.write("batch.csv", "name,id\nP,5\n");
    arguments.replaceInStrings("LINK", cli.path(link));
    arguments.replaceInStrings("BATCH", cli.path("batch.csv"));

    const Run r = cli(arguments);
    QCOMPARE(r.exitCode, exitCode);
    QFETCH(QByteArray, said);
    QVERIFY2(r.err.contains(said), r.err.constData());
    // Writing a new file and renaming it to this name would have replaced the link with an
    // ordinary file. It must still be a link and lead to the same place.
    QCOMPARE(QFileInfo(cli.path(link)).symLinkTarget(), end);
    if (linkTo == "file") {
        // The target itself has changed, into an image of full size or into a ParGen.xml with the
        // batch's address 5 in place of 9.
        QVERIFY(cli.read("elsewhere/end") != before);
        if (link.endsWith(".bin"))
            QCOMPARE(cli.read("elsewhere/end").size(), 2048);
        else
            QVERIFY(cli.read("elsewhere/end").contains("<PROFIBUS_SLAVE_ID_DEV>5<"));
    } else {
        // A refused target stays what it was: the FIFO and the folder are still there, and the
        // absent one has not been created.
        QCOMPARE(QFileInfo::exists(end), linkTo != "nothing");
        QCOMPARE(QFileInfo(end).isFile(), false);
    }
    // QDir::System is needed for a FIFO to be listed at all.
    QCOMPARE(QDir(cli.path("elsewhere"))
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             linkTo == "nothing" ? QStringList() : QStringList{"end"});
}

// A text ending in a line break must stand at the very start of the output, which fits the version
// line. The others may also stand further on, like the line about --version in the tool's help.
void TestCli::versionAndHelpWithoutDisplay_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QByteArray>("said");
    const QString app = QStringLiteral(VELMARIX_APP);
    const QString cli = QStringLiteral(VELMARIX_CLI);
    QTest::newRow("velmarix --version") << app << "--version" << QByteArray("velmarix 1.000\n");
    QTest::newRow("velmarix -V") << app << "-V" << QByteArray("velmarix 1.000\n");
    QTest::newRow("velmarix --help") << app << "--help" << QByteArray("Usage: velmarix ");
    QTest::newRow("velmarix -h") << app << "-h" << QByteArray("Usage: velmarix ");
    QTest::newRow("velmarix-cli --version")
        << cli << "--version" << QByteArray("velmarix-cli 1.000\n");
    QTest::newRow("velmarix-cli -V") << cli << "-V" << QByteArray("velmarix-cli 1.000\n");
    QTest::newRow("velmarix-cli --help")
        << cli << "--help" << QByteArray("  -V, --version   show the program's name and version");
}

// The version is the About box's; neither program needs a display to say it.
void TestCli::versionAndHelpWithoutDisplay() {
    QFETCH(QString, program);
    QFETCH(QString, argument);
    QFETCH(QByteArray, said);
    QProcess p;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Without these three variables Qt is told of no display and no platform plugin, as in a plain
    // terminal session. A program that set up its windows first would fail here.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    p.setProcessEnvironment(environment);
    p.start(program, {argument});
    QVERIFY(p.waitForFinished(20000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
    const QByteArray out = p.readAllStandardOutput();
    QVERIFY2(out.startsWith(said) || (!said.endsWith('\n') && out.contains(said)), out.constData());
    // Even a warning about the absent display would count as a failure.
    QCOMPARE(p.readAllStandardError(), QByteArray());
}

// SCRATCH in the messages stands for the fixture's folder, whose name differs with every run.
void TestCli::rootIsUsedOrRefused_data() {
    QTest::addColumn<QString>("root"); // below the scratch folder
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("said");
    QTest::newRow("a folder") << "plant" << 0 << QByteArray();
    QTest::newRow("missing") << "missing" << 2
                             << QByteArray("--root: SCRATCH/missing does not exist");
    QTest::newRow("a file") << "file" << 2 << QByteArray("--root: SCRATCH/file is not a folder");
}

// An explicit --root is where the files go, or the tool stops: never another folder instead.
void TestCli::rootIsUsedOrRefused() {
    QFETCH(QString, root);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, said);
    CliFixture cli;
    QVERIFY(QDir().mkdir(cli.path("plant")));
    cli.write("file", "");
    // If the tool fell back on the user's own data folder, that folder would be made below HOME.
    // An empty HOME and no XDG_DATA_HOME make such a fallback visible in the last check.
    QTemporaryDir home;
    QProcess p;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home.path());
    environment.remove("XDG_DATA_HOME");
    p.setProcessEnvironment(environment);
    // Started without the fixture's call operator, which would put a good --root in front and
    // cannot change the environment.
    p.start(QStringLiteral(VELMARIX_CLI), {"--root", cli.path(root), "new", "Line 4"});
    QVERIFY(p.waitForFinished(20000));
    QCOMPARE(p.exitCode(), exitCode);
    const QByteArray err = p.readAllStandardError();
    said.replace("SCRATCH", QFile::encodeName(cli.root.path()));
    QVERIFY2(err.contains(said), err.constData());
    QCOMPARE(QFileInfo(cli.path(root + "/PROJECTS/Line 4/bin")).isDir(), exitCode == 0);
    QCOMPARE(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
}

void TestCli::unwritableRootIsRefused() {
    // Root may write anywhere: the tool runs as the user nobody.
    const passwd* nobody = ::geteuid() == 0 ? ::getpwnam("nobody") : nullptr;
    if (::geteuid() == 0 && !nobody)
        QSKIP("Root writes anywhere, and there is no user nobody to run the tool as.");
    CliFixture cli;
    QVERIFY(QDir().mkdir(cli.path("locked")));
    // Reading and entering are allowed but writing is not, not even for the owner. So the test
    // also works when it runs as an ordinary user, who then owns the folder.
    QVERIFY(QFile::setPermissions(cli.path("locked"),
                                  QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                      QFileDevice::ReadOther | QFileDevice::ExeOther));
    // A QTemporaryDir is open to its owner only, so the user nobody could not even reach the
    // folder inside. Qt keeps one hexadecimal digit each for owner, current user, group and
    // others, which makes this the usual mode 755.
    QVERIFY(QFile::setPermissions(cli.root.path(), QFileDevice::Permissions(0x7755)));
    QTemporaryDir home;
    // HOME is writable for everyone, so that a fallback into it would succeed and be seen, and not
    // be hidden by a second refusal.
    QVERIFY(QFile::setPermissions(home.path(), QFileDevice::Permissions(0x7777)));
    QProcess p;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home.path());
    environment.remove("XDG_DATA_HOME");
    p.setProcessEnvironment(environment);
    if (nobody) {
        const uid_t uid = nobody->pw_uid;
        const gid_t gid = nobody->pw_gid;
        // The order is fixed: once the user is changed, the process may no longer change its
        // groups. _exit leaves the forked child at once, without running the test program's exit
        // handlers, and 125 marks that the change failed.
        p.setChildProcessModifier([uid, gid] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
                ::_exit(125);
        });
    }
    p.start(QStringLiteral(VELMARIX_CLI), {"--root", cli.path("locked"), "new", "Line 4"});
    QVERIFY(p.waitForFinished(20000));
    const QByteArray err = p.readAllStandardError();
    // Either the change of user failed or that user may not read the program's libraries. Both say
    // something about this machine and nothing about the tool, so the test is skipped.
    if (p.exitCode() == 125 || err.contains("error while loading"))
        QSKIP("The user nobody cannot run the tool from here.");
    // The folder exists, so the command line is in order and the code is 1, unlike the 2 for a
    // root that does not exist.
    QCOMPARE(p.exitCode(), 1);
    QVERIFY2(err.contains(QFile::encodeName(cli.path("locked")) + ": Permission denied"),
             err.constData());
    QCOMPARE(QDir(cli.path("locked")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList());
    QCOMPARE(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
}

// As gsd does: a file the user names is replaced only with --force.
void TestCli::imageKeepsAnExistingFile() {
    CliFixture cli;
    QCOMPARE(cli({"new", "P"}).exitCode, 0);
    QCOMPARE(cli({"set", "P", "--id", "5"}).exitCode, 0);
    cli.write("mine.bin", "mine");
    Run r = cli({"image", "P", "-o", cli.path("mine.bin")});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(
        r.err.contains("File already exists! Do you want to overwrite the file? (use --force)"),
        r.err.constData());
    QCOMPARE(cli.read("mine.bin"), QByteArray("mine"));
    QCOMPARE(cli({"image", "P", "-o", cli.path("mine.bin"), "--force"}).exitCode, 0);
    QCOMPARE(cli.read("mine.bin").size(), 2048);
    // The configuration's own bank.bin is rebuilt whenever asked, as the window does.
    QCOMPARE(cli({"image", "P"}).exitCode, 0);
    // The first call may find no bank.bin, but this one does, and it must replace it without
    // --force.
    QCOMPARE(cli({"image", "P"}).exitCode, 0);
}

// `made` tells whether the GSD file, and with it the folder, may exist afterwards. BAD is no
// option of the tool but a mark for the test to use the file with the refused row.
void TestCli::batchMakesTheGsdFolder_data() {
    QTest::addColumn<QString>("gsdDir");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("made");
    QTest::newRow("missing") << "gsd/" << QStringList{} << 0 << true;
    QTest::newRow("missing, two deep") << "out/gsd" << QStringList{} << 0 << true;
    QTest::newRow("dry run makes nothing") << "gsd" << QStringList{"--dry-run"} << 0 << false;
    QTest::newRow("a refused row makes nothing") << "gsd" << QStringList{"BAD"} << 1 << false;
    QTest::newRow("a file in the way") << "file" << QStringList{} << 2 << false;
}

void TestCli::batchMakesTheGsdFolder() {
    QFETCH(QString, gsdDir);
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);
    QFETCH(bool, made);
    CliFixture cli;
    cli.write("file", "");
    cli.write("plant.csv", "name,id\nLine 4,5\n");
    cli.write("bad.csv", "name,id\nLine 4,0\n");
    // Counting and removing the mark are one step, so the tool never gets to see it.
    const bool bad = options.removeAll("BAD") > 0;
    const Run r = cli(QStringList{"batch", cli.path(bad ? "bad.csv" : "plant.csv"), "--gsd-dir",
                                  cli.path(gsdDir)} +
                      options);
    QCOMPARE(r.exitCode, exitCode);
    QCOMPARE(QFileInfo(cli.path(gsdDir + "/Line 4.gsd")).isFile(), made);
    // Only the first part of the path is looked at: "out" for "out/gsd", "gsd" for "gsd/". A run
    // that makes nothing must not leave an outer folder either. The row with the file in the way
    // is left out, as the test made that file itself.
    if (gsdDir != "file")
        QCOMPARE(QFileInfo::exists(cli.path(gsdDir.section('/', 0, 0))), made);
}

void TestCli::batchReadsWhatASpreadsheetSaves_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("said");
    // The two bytes C3 BC are the letter ü in UTF-8. The literal is split after them because the d
    // that follows would otherwise be read as another hexadecimal digit of the escape.
    QTest::newRow("CSV UTF-8, semicolons, as a German spreadsheet saves it")
        << QByteArray("\xEF\xBB\xBFname;ip;station_name\r\nKessel S\xC3\xBC"
                      "d;10.0.0.7;kt-s\r\n")
        << 0
        << QByteArray("Kessel S\xC3\xBC"
                      "d: would be created");
    QTest::newRow("CSV UTF-8, commas") << QByteArray("\xEF\xBB\xBFname,ip\r\nLine 4,10.0.0.7\r\n")
                                       << 0 << QByteArray("Line 4: would be created");
    // In Windows-1252 the same letter is the single byte FC, which can never occur in UTF-8, so
    // the file can be recognised as being in another encoding.
    QTest::newRow("plain CSV, semicolons, Windows-1252")
        << QByteArray("name;ip\r\nKessel S\xFC"
                      "d;10.0.0.7\r\n")
        << 1 << QByteArray("not UTF-8 text (a spreadsheet saves what this reads as \"CSV UTF-8\")");
}

// What a spreadsheet saves in a German or French locale is read as it is meant, and a file in
// a code page is refused with the format to save instead.
void TestCli::batchReadsWhatASpreadsheetSaves() {
    QFETCH(QByteArray, file);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, said);
    CliFixture cli;
    cli.write("plant.csv", file);
    const Run r = cli({"batch", cli.path("plant.csv"), "--dry-run"});
    QCOMPARE(r.exitCode, exitCode);
    // A good file is reported on standard output and a refused one on standard error, so the two
    // are searched together.
    QVERIFY2((r.out + r.err).contains(said), (r.out + r.err).constData());
}

// The table the shell completion and the manual page are made from lists every command of the
// overview with its options.
void TestCli::commandTable() {
    CliFixture cli;
    const Run table = cli({"--commands"});
    QCOMPARE(table.exitCode, 0);
    const Run overview = cli({"--help"});
    QStringList names;
    for (const QByteArray& line : table.out.trimmed().split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        // The table has one command to a line and five fields parted by tabs, the command first
        // and its options last. Empty fields keep their tabs, so the count is the same for every
        // command.
        QCOMPARE(fields.size(), 5);
        names << QString::fromUtf8(fields[0]);
        // The blank behind the name makes sure that the whole name is found and not the beginning
        // of a longer one.
        QVERIFY2(overview.out.contains("\n  " + fields[0] + ' '), fields[0].constData());
        QVERIFY(fields[4].endsWith("--help"));
    }
    QVERIFY(names.contains("lang check"));
    QVERIFY(table.out.contains("\nset\tNAME "));
    QVERIFY(table.out.contains("\t--ip=A.B.C.D --mask=A.B.C.D "));
    QVERIFY(table.out.contains("\tNAME\t-o=FILE --output=FILE --force --help\n"));
}

void TestCli::pingAsAnOrdinaryUser_data() {
    QTest::addColumn<bool>("capability");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("said");
    // Without the capability the ping has to fail, and the user must learn both the dialog's text
    // and the system's reason.
    QTest::newRow("socket refused: text 84 and why")
        << false << 1
        << QByteArray(
               "Error!!! Check the Ip Address\nvelmarix-cli: the system refuses this user an "
               "ICMP socket: a datagram socket: Permission denied");
    QTest::newRow("cap_net_raw+p, as the package grants it") << true << 0 << QByteArray();
}

// A user whom net.ipv4.ping_group_range leaves out is told why the ping cannot be sent, and the
// package's capability lets them ping all the same.
void TestCli::pingAsAnOrdinaryUser() {
    QFETCH(bool, capability);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, said);
    if (::geteuid() != 0)
        QSKIP("Giving a program a capability and acting as another user needs root.");
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody)
        QSKIP("There is no user nobody to ping as.");
    QFile range("/proc/sys/net/ipv4/ping_group_range");
    QVERIFY(range.open(QIODevice::ReadOnly));
    // The file holds the lowest and the highest group allowed, parted by a tab that simplified()
    // turns into a blank. A range such as "1 0" allows nobody, since no group is at least 1 and at
    // most 0. Where nobody's group is inside, the refusal cannot come about.
    const QList<QByteArray> groups = range.readAll().simplified().split(' ');
    if (groups.size() == 2 && groups[0].toLongLong() <= nobody->pw_gid &&
        nobody->pw_gid <= groups[1].toLongLong())
        QSKIP("net.ipv4.ping_group_range lets everyone ping here; the refusal cannot be shown.");
    // Given a list, findExecutable searches only these folders and not PATH, which for many users
    // does not include them.
    const QString setcap = QStandardPaths::findExecutable("setcap", {"/usr/sbin", "/sbin"});
    if (capability && setcap.isEmpty())
        QSKIP("No setcap (libcap2-bin) here.");

    CliFixture cli;
    // The folder the user nobody works in (an explicit --root must be writable).
    QVERIFY(QFile::setPermissions(cli.root.path(), QFileDevice::Permissions(0x7777)));
    const QString tool = cli.path("velmarix-cli");
    // The capability is a mark on the file, so it goes onto a copy and the built program stays as
    // it is. The copy also lies in a folder that the user nobody can enter.
    QVERIFY(QFile::copy(QStringLiteral(VELMARIX_CLI), tool));
    if (capability) {
        QProcess grant;
        // With +p the capability is only permitted and not yet in effect; the tool has to raise it
        // itself before it opens its socket.
        grant.start(setcap, {"cap_net_raw+p", tool});
        QVERIFY(grant.waitForFinished(10000));
        if (grant.exitCode() != 0)
            QSKIP(qPrintable("setcap cannot mark the file here: " + grant.readAllStandardError()));
    }
    QProcess p;
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    // Changing the user takes root's capabilities away. What the tool may do afterwards comes from
    // the mark on its file alone, which is read when the program is loaded, after this step.
    p.setChildProcessModifier([uid, gid] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
            ::_exit(125);
    });
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", cli.root.path());
    p.setProcessEnvironment(environment);
    p.start(tool, {"--root", cli.root.path(), "ping", "127.0.0.1"});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), exitCode);
    const QByteArray err = p.readAllStandardError();
    QVERIFY2(err.contains(said), err.constData());
    if (exitCode == 0)
        QCOMPARE(p.readAllStandardOutput().trimmed(), QByteArray("Device Found!"));
}

void TestCli::plansRefuseWhatNoConverterCanBe_data() {
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<QByteArray>("plan"); // plan.csv, when the command takes one
    QTest::addColumn<QByteArray>("said");
    // PLAN is replaced with the path of plan.csv. The firmware is left out, so the rows need no
    // firmware file.
    const QStringList rollout{"rollout", "PLAN", "--no-firmware"};
    QTest::newRow("a reserved address")
        << rollout << QByteArray("name,address\nA,240.0.0.1\n")
        << QByteArray("line 2: A: \"240.0.0.1\" is not an address of one converter");
    QTest::newRow("its subnet's network address")
        << rollout << QByteArray("name\nNet\n")
        << QByteArray("line 2: Net: its IP 10.0.0.0 is the network or broadcast address of its "
                      "own subnet (mask 255.255.255.0)");
    QTest::newRow("its subnet's broadcast address")
        << rollout << QByteArray("name\nCast\n")
        << QByteArray("line 2: Cast: its IP 10.0.0.255 is the network or broadcast address");
    // The field is 100000 characters long, but the message may show only its beginning and three
    // dots.
    QTest::newRow("a huge field is quoted short")
        << rollout << QByteArray("name,address\nA,") + QByteArray(100000, 'x') + "\n"
        << QByteArray("line 2: A: \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...\" is not an "
                      "address of one converter (A.B.C.D)\nNothing was sent.\n");
    // The escape byte in the column's name appears in the message as a question mark, so that it
    // cannot steer the terminal.
    QTest::newRow("a control in a column name")
        << rollout << QByteArray("name,\x1b[2Jaddress\nA,10.0.0.7\n")
        << QByteArray("column \"?[2Jaddress\": unknown column");
    // Read as batch reads its header and names: trimmed, a column twice refused, names
    // compared as batch compares them.
    QTest::newRow("a column named twice")
        << rollout << QByteArray("name, address ,address\nA,127.0.0.1,127.0.0.1\n")
        << QByteArray("column \"address\": the column is named twice");
    QTest::newRow("a name twice, blanks aside")
        << rollout << QByteArray(" name \nA\n A \n")
        << QByteArray("line 3: A: the name is given twice (line 2 too)");
    QTest::newRow("two configurations at one address")
        << QStringList{"audit", "A", "Twin"} << QByteArray()
        << QByteArray("Twin: column \"ip\": the address 10.0.0.7 is given twice (configuration \"A\" too): two rows would go to one converter");
}

// Before anything is sent, a plan refuses an address no converter can have, quoting at most a
// short printable excerpt of what it refuses, and names both sides of a clash.
void TestCli::plansRefuseWhatNoConverterCanBe() {
    QFETCH(QStringList, command);
    QFETCH(QByteArray, plan);
    QFETCH(QByteArray, said);
    CliFixture cli;
    // Makes a configuration and sets its address. If new fails, set is not run and the result is
    // false.
    const auto made = [&](const QString& name, const QString& ip, const QString& mask) {
        return cli({"new", name}).exitCode == 0 &&
               cli({"set", name, "--ip", ip, "--mask", mask}).exitCode == 0;
    };
    QVERIFY(made("A", "10.0.0.7", "255.255.255.0"));
    QVERIFY(made("Twin", "10.0.0.7", "255.255.255.0"));
    // set accepts the network address, and below it the broadcast address, so the refusal expected
    // here comes from the plan's own check.
    QVERIFY(made("Net", "10.0.0.0", "255.255.255.0"));
    QVERIFY(made("Cast", "10.0.0.255", "255.255.255.0"));
    cli.write("plan.csv", plan);
    command.replaceInStrings("PLAN", cli.path("plan.csv"));
    const Run r = cli(command);
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(said), r.err.constData());
    // A limit on the whole message: a field quoted at full length would go far beyond it. On
    // failure only the beginning is printed, for the same reason.
    QVERIFY2(r.err.size() < 400, r.err.left(400).constData());
}

// Starts the tests with a QCoreApplication, so the test program needs no display either. The
// generated file included next holds the meta-object of TestCli, which is needed here because the
// class is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
