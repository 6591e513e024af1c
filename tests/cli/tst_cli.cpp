#include "gsd/GsdWriter.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// A fresh program folder and the tool run against it.
class CliFixture {
public:
    Run operator()(QStringList arguments) const {
        QProcess p;
        p.start(QStringLiteral(VELMARIX_CLI), QStringList{"--root", root.path()} + arguments);
        if (!p.waitForFinished(30000))
            qFatal("velmarix-cli did not finish");
        return Run{p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                   p.readAllStandardOutput(), p.readAllStandardError()};
    }
    QString path(const QString& relative) const { return root.path() + "/" + relative; }
    void write(const QString& relative, const QByteArray& bytes) const {
        QFile f(path(relative));
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write fixture");
        f.write(bytes);
    }
    QByteArray read(const QString& relative) const {
        QFile f(path(relative));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir root;
};

} // namespace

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
};

void TestCli::fullWorkflow() {
    CliFixture cli;
    QCOMPARE(cli({"new", "Plant"}).exitCode, 0);
    QCOMPARE(cli({"list"}).out, QByteArray("Plant\n"));
    Run r = cli({"set", "Plant", "--ip", "10.0.0.7", "--gateway", "10.0.0.254", "--station-name",
                 "PLC-Line1", "--id", "$7D", "--bytes-in", "100", "--bytes-out", "20"});
    QCOMPARE(r.exitCode, 0);
    const QByteArray parGen = cli.read("PROJECTS/Plant/ParGen.xml");
    QVERIFY(parGen.contains("<PROFIBUS_SLAVE_ID_DEV>$7D</PROFIBUS_SLAVE_ID_DEV>"));
    QVERIFY(parGen.contains("<PROFINET_NAME_STA>plc-line1</PROFINET_NAME_STA>"));
    QVERIFY(parGen.contains("<PROFINET_EN_GAT>1</PROFINET_EN_GAT>"));

    // A second set starts from the stored values.
    QCOMPARE(cli({"set", "Plant", "--mask", "255.255.0.0"}).exitCode, 0);
    QVERIFY(cli.read("PROJECTS/Plant/ParGen.xml").contains("<PROFINET_IP1>10</PROFINET_IP1>"));

    QCOMPARE(cli({"image", "Plant"}).exitCode, 0);
    QCOMPARE(cli.read("PROJECTS/Plant/bin/bank.bin").size(), 2048);

    r = cli({"inspect", "--json", cli.path("PROJECTS/Plant/bin/bank.bin")});
    QCOMPARE(r.exitCode, 0);
    const QJsonObject json = QJsonDocument::fromJson(r.out).object();
    QCOMPARE(json["ip_address"].toString(), QStringLiteral("10.0.0.7"));
    QCOMPARE(json["subnet_mask"].toString(), QStringLiteral("255.255.0.0"));
    QCOMPARE(json["gateway"].toString(), QStringLiteral("10.0.0.254"));
    QCOMPARE(json["station_name"].toString(), QStringLiteral("plc-line1"));
    QCOMPARE(json["slave_id"].toInt(), 125);
    QCOMPARE(json["bytes_in"].toInt(), 100);
    QCOMPARE(json["bytes_out"].toInt(), 20);
    QVERIFY(json["checksum_ok"].toBool());

    QCOMPARE(cli({"gsd", "Plant", "-o", cli.path("plant")}).exitCode, 0);
    // Stored IN 100 / OUT 20 cross over: the GSD's input is 20, its output 100.
    QCOMPARE(cli.read("plant.gsd"), velmarix::buildGsdText(20, 100));
}

void TestCli::exitCodes_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("no command") << QStringList{} << 2 << QByteArray("Usage");
    QTest::newRow("unknown command")
        << QStringList{"frobnicate"} << 2 << QByteArray("unknown command");
    QTest::newRow("unknown option")
        << QStringList{"set", "P", "--colour", "red"} << 2 << QByteArray("colour");
    QTest::newRow("help") << QStringList{"--help"} << 0 << QByteArray();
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
    QTest::newRow("no such configuration")
        << QStringList{"image", "Q"} << 1 << QByteArray("Error! Project not Valid");
    QTest::newRow("path as configuration")
        << QStringList{"image", "../PROJECTS/P"} << 1 << QByteArray("Error! Project not Valid");
    QTest::newRow("bad address") << QStringList{"set", "P", "--ip", "1.2.3"} << 2
                                 << QByteArray("--ip");
    QTest::newRow("octet out of range")
        << QStringList{"set", "P", "--ip", "1.2.300.4"} << 1
        << QByteArray("Error SNMP!! IP Address 3 must be between 0 and 255");
    QTest::newRow("gateway checked when ticked")
        << QStringList{"set", "P", "--gateway", "1.2.3.x"} << 1
        << QByteArray("Error SNMP!! GATEWAY IP 4 must be between 0 and 255");
    QTest::newRow("bytes out 245")
        << QStringList{"set", "P", "--bytes-out", "245"} << 1
        << QByteArray("Error PROFIBUS Slave!! Number Byte OUT must be between 0 and 244");
    QTest::newRow("station name of 16")
        << QStringList{"set", "P", "--station-name", "abcdefghijklmnop"} << 1 << QByteArray("15");
    QTest::newRow("both gateway options")
        << QStringList{"set", "P", "--gateway", "1.1.1.1", "--no-gateway"} << 2
        << QByteArray("exclude");
}

void TestCli::exitCodes() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, message);
    CliFixture cli;
    QCOMPARE(cli({"new", "P"}).exitCode, 0);
    const Run r = cli(arguments);
    QCOMPARE(r.exitCode, exitCode);
    QVERIFY2(r.err.contains(message), r.err.constData());
    // A refused set writes nothing.
    QVERIFY(!QFile::exists(cli.path("PROJECTS/P/ParGen.xml")));
    QVERIFY(!QFile::exists(cli.path("outside")));
}

void TestCli::messagesFollowTheActiveLanguage() {
    CliFixture cli;
    QCOMPARE(cli({"new", "P"}).exitCode, 0);
    cli.write("LANGUAGE/Deutsch.lng", "\xEF\xBB\xBFSTR172 = Fehler: Stationsadresse 1 bis 125\r\n");
    cli.write("Velmarix.xml",
              "<Conf_Settings><lastlang><language>Deutsch</language></lastlang></Conf_Settings>");
    const Run r = cli({"set", "P", "--id", "0"});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.err.trimmed(), QByteArray("Fehler: Stationsadresse 1 bis 125"));
}

void TestCli::gsdNeedsParGenAndForce() {
    CliFixture cli;
    QCOMPARE(cli({"new", "P"}).exitCode, 0);
    Run r = cli({"gsd", "P", "-o", cli.path("x.gsd")});
    QCOMPARE(r.exitCode, 1);
    QVERIFY(r.err.contains(
        "Error! Please set the Set Communication Parameter before to create the GSD file"));
    QVERIFY(!QFile::exists(cli.path("x.gsd")));

    QCOMPARE(cli({"set", "P"}).exitCode, 0);
    cli.write("x.GSD", "old");
    r = cli({"gsd", "P", "-o", cli.path("x.GSD")});
    QCOMPARE(r.exitCode, 1);
    QVERIFY(r.err.contains("File already exists!"));
    QCOMPARE(cli.read("x.GSD"), QByteArray("old"));
    QCOMPARE(cli({"gsd", "P", "-o", cli.path("x.GSD"), "--force"}).exitCode, 0);
    QCOMPARE(cli.read("x.GSD"), velmarix::buildGsdText(244, 244));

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
    QCOMPARE(cli({"image", "P", "-o", cli.path("img.bin")}).exitCode, 0);
    QByteArray image = cli.read("img.bin");
    QCOMPARE(image.size(), 2048);
    image[300] = 9;
    cli.write("damaged.bin", image);
    Run r = cli({"inspect", cli.path("damaged.bin")});
    QCOMPARE(r.exitCode, 1);
    QVERIFY(r.out.contains("Field_E15"));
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
    QCOMPARE(texts.size(), 950);
    QCOMPARE(texts[863].toString(), QStringLiteral(" SNMP "));

    QCOMPARE(cli({"lang", "export", "-o", cli.path("English.lng")}).exitCode, 0);
    const Run readBack = cli({"lang", "table", cli.path("English.lng")});
    QCOMPARE(readBack.exitCode, 0);
    QCOMPARE(readBack.out, builtin.out);
    QCOMPARE(cli({"lang", "table", cli.path("missing.lng")}).exitCode, 1);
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
    QCOMPARE(json["last_ip"].toString(), QStringLiteral("192.168.2.205"));
    QCOMPARE(json["language"].toString(), QStringLiteral("English"));
    QCOMPARE(json["enable_internet"].toBool(), true);
    QCOMPARE(json["enable_update"].toBool(), false);

    cli.write("Velmarix.xml", "<Conf_Settings>");
    r = cli({"settings"});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(QJsonDocument::fromJson(r.out).object()["last_ip"].toString(),
             QStringLiteral("192.168.2.205"));
}

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
