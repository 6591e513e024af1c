// The plant commands against a plant of simulated converters on loopback (kt40853-sim --fleet):
// scan, pull, audit and rollout, as an engineer runs them. Each case has an address range of its
// own.

#include "RequireEcho.h"
#include "TransferFixtures.h"

#include "image/ConfigRecord.h"
#include "image/DeviceImage.h"

#include <QElapsedTimer>
#include <QRegularExpression>

#include <signal.h>

using namespace velmarix;

namespace {

const QString kCli = QStringLiteral(VELMARIX_CLI);

QByteArray imageOf(int id, const QByteArray& station, std::array<std::uint8_t, 4> ip) {
    ConfigRecord record;
    Reset_Config(record);
    record.Slave_ID = static_cast<std::uint8_t>(id);
    record.IP_Address = ip;
    record.Subnet_Mask = {255, 255, 255, 0};
    record.Gateway.fill(0xFF); // none
    record.Bytes_In = 32;
    record.Bytes_Out = 16;
    std::copy(station.begin(), station.end(), record.Station_Name.begin());
    return velmarix::imageOf(record);
}

// A plant of simulated converters, each address's files in folder/<address>/.
class Plant {
public:
    explicit Plant(const QString& range, const QStringList& options = {}) {
        server_.process.setProcessChannelMode(QProcess::MergedChannels);
        server_.process.start(QStringLiteral(VELMARIX_SIM),
                              QStringList{"--fleet", range, "--dir", server_.folder.path()} +
                                  options);
        started_ = server_.process.waitForReadyRead(5000) &&
                   server_.process.readLine().startsWith("kt40853-sim listening on");
    }
    bool started() const { return started_; }
    QString fileOf(const QString& address, const QString& name = "bank.bin") const {
        return server_.folder.path() + "/" + address + "/" + name;
    }
    void holds(const QString& address, const QByteArray& image) const {
        writeFile(fileOf(address), image);
    }
    // What the simulator logged so far.
    QByteArray log() {
        while (server_.process.waitForReadyRead(300))
            logged_ += server_.process.readAll();
        return logged_ += server_.process.readAll();
    }

private:
    Server server_;
    QByteArray logged_;
    bool started_ = false;
};

// A program folder for the CLI.
struct Workstation {
    Finished run(const QStringList& arguments, int limitMs = 120000) const {
        return runToEnd(kCli, QStringList{"--root", root.path()} + arguments, limitMs);
    }
    QString csv(const QString& name, const QString& text) const {
        const QString path = root.path() + "/" + name;
        writeFile(path, text.toUtf8());
        return path;
    }
    QByteArray bankBin(const QString& name) const {
        return readFile(root.path() + "/PROJECTS/" + name + "/bin/bank.bin");
    }
    QTemporaryDir root;
};

} // namespace

class TestPlant : public QObject {
    Q_OBJECT
private slots:
    void scanClassifiesEachAddressAndItsCsvRecreatesThePlant();
    void pullMakesTheConverterConfiguration_data();
    void pullMakesTheConverterConfiguration();
    void pullKeepsAnExistingConfiguration();
    void auditNamesEachDifference_data();
    void auditNamesEachDifference();
    void rolloutThroughALossyNetwork();
    void rolloutReportsRefusingConverters();
    void aLargePlantIsNeverTooBusyForARollout();
    void aBadRowSendsNothing();
    void anInterruptedRolloutTearsNoImage();
};

void TestPlant::scanClassifiesEachAddressAndItsCsvRecreatesThePlant() {
    REQUIRE_ECHO();
    Plant plant("127.0.4.1-127.0.4.5");
    QVERIFY(plant.started());
    plant.holds("127.0.4.1", imageOf(1, "kt-a", {10, 0, 0, 1}));
    plant.holds("127.0.4.2", imageOf(2, "kt-b", {10, 0, 0, 2}));
    plant.holds("127.0.4.3", imageOf(3, "kt-a", {10, 0, 0, 3})); // the same station name
    QByteArray damaged = imageOf(4, "kt-d", {10, 0, 0, 4});
    damaged[100] = static_cast<char>(damaged[100] ^ 1);
    plant.holds("127.0.4.4", damaged);
    // 127.0.4.5 holds no image; 127.0.4.6-8 have no TFTP server at all.

    Workstation here;
    const Finished scan = here.run({"scan", "127.0.4.1-127.0.4.8"});
    QCOMPARE(scan.exitCode, 0);
    const QList<QByteArray> lines = scan.output.trimmed().split('\n');
    QCOMPARE(lines.size(), 9);
    QVERIFY2(lines[0].startsWith("127.0.4.1  converter     \"kt-a\" ip 10.0.0.1"), lines[0]);
    QVERIFY2(lines[3].startsWith("127.0.4.4  no converter  not a valid image"), lines[3]);
    QVERIFY2(lines[4].contains("file not found"), lines[4]);
    QVERIFY2(lines[5].contains("no TFTP server answers at the device's address"), lines[5]);
    QCOMPARE(lines[8], QByteArray("3 converters, 5 answering but no converter, 0 silent"));

    const Finished json = here.run({"scan", "127.0.4.1-127.0.4.2", "--json"});
    QCOMPARE(json.output.count("\"kind\":\"converter\""), 2);

    // The CSV recreates every configuration on a new workstation, images byte for byte.
    const Finished csv = here.run({"scan", "127.0.4.1-127.0.4.5", "--csv"});
    QCOMPARE(csv.exitCode, 0);
    Workstation fresh;
    const QString file = fresh.csv("plant.csv", QString::fromUtf8(csv.output));
    const Finished batch = fresh.run({"batch", file});
    QVERIFY2(batch.exitCode == 0, batch.output.constData());
    QCOMPARE(fresh.bankBin("kt-a"), readFile(plant.fileOf("127.0.4.1")));
    QCOMPARE(fresh.bankBin("kt-b"), readFile(plant.fileOf("127.0.4.2")));
    QCOMPARE(fresh.bankBin("kt-a-127-0-4-3"), readFile(plant.fileOf("127.0.4.3")));
}

void TestPlant::pullMakesTheConverterConfiguration_data() {
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<bool>("foreign");
    QTest::newRow("every setting") << imageOf(9, "kt-pull", {10, 1, 2, 3}) << false;
    QByteArray noGateway = imageOf(7, "", {192, 168, 2, 205});
    QTest::newRow("no station name") << noGateway << false;
    ConfigRecord record = recordOf(imageOf(5, "kt-x", {10, 0, 0, 5}));
    record.Field_C8 = 99;
    QTest::newRow("a field of another model") << velmarix::imageOf(record) << true;
}

// The configuration's image is the converter's; an image with fields of another model only
// with --force, and then its bank.bin still holds exactly the bytes read.
void TestPlant::pullMakesTheConverterConfiguration() {
    QFETCH(QByteArray, image);
    QFETCH(bool, foreign);
    Plant plant("127.0.5.1-127.0.5.1");
    QVERIFY(plant.started());
    plant.holds("127.0.5.1", image);
    Workstation here;
    const Finished pull = here.run({"pull", "127.0.5.1", "P"});
    if (foreign) {
        QCOMPARE(pull.exitCode, 1);
        QVERIFY2(pull.output.contains("Field_C8"), pull.output.constData());
        QVERIFY(!QDir(here.root.path() + "/PROJECTS/P").exists());
        QCOMPARE(here.run({"pull", "127.0.5.1", "P", "--force"}).exitCode, 0);
    } else {
        QVERIFY2(pull.exitCode == 0, pull.output.constData());
    }
    QCOMPARE(here.bankBin("P"), image);
    const QString rebuilt = here.root.path() + "/rebuilt.bin";
    QCOMPARE(here.run({"image", "P", "-o", rebuilt, "--force"}).exitCode, 0);
    QCOMPARE(readFile(rebuilt) == image, !foreign);
}

void TestPlant::pullKeepsAnExistingConfiguration() {
    Plant plant("127.0.5.2-127.0.5.2");
    QVERIFY(plant.started());
    plant.holds("127.0.5.2", imageOf(3, "kt-new", {10, 0, 0, 9}));
    Workstation here;
    QCOMPARE(here.run({"new", "P"}).exitCode, 0);
    QCOMPARE(here.run({"set", "P", "--id", "44"}).exitCode, 0);
    const QByteArray before = readFile(here.root.path() + "/PROJECTS/P/ParGen.xml");
    const Finished refused = here.run({"pull", "127.0.5.2", "P"});
    QCOMPARE(refused.exitCode, 1);
    QCOMPARE(readFile(here.root.path() + "/PROJECTS/P/ParGen.xml"), before);
    QCOMPARE(here.run({"pull", "127.0.5.2", "P", "--force"}).exitCode, 0);
    QCOMPARE(here.bankBin("P"), readFile(plant.fileOf("127.0.5.2")));
}

void TestPlant::auditNamesEachDifference_data() {
    QTest::addColumn<QStringList>("change"); // set's options on the configuration
    QTest::addColumn<QString>("said");
    QTest::newRow("in step") << QStringList{} << "";
    QTest::newRow("ip") << QStringList{"--ip", "10.9.9.9"}
                        << "IP ADDRESS: configuration \"10.9.9.9\", converter \"10.0.6.1\"";
    QTest::newRow("mask") << QStringList{"--mask", "255.255.0.0"}
                          << "SUBNET Mask: configuration \"255.255.0.0\"";
    QTest::newRow("gateway") << QStringList{"--gateway", "10.0.6.254"}
                             << "GATEWAY: configuration \"10.0.6.254\", converter "
                                "\"255.255.255.255\"";
    QTest::newRow("station name") << QStringList{"--station-name", "kt-other"}
                                  << "SNMP Name of Station: configuration \"kt-other\"";
    QTest::newRow("id") << QStringList{"--id", "77"}
                        << "ID Device: configuration \"77\", converter \"6\"";
    QTest::newRow("bytes in") << QStringList{"--bytes-in", "100"} << "Number Byte IN";
    QTest::newRow("bytes out") << QStringList{"--bytes-out", "200"} << "Number Byte Out";
}

// Pulled, then changed: audit names the field in the dialog's words with both values.
void TestPlant::auditNamesEachDifference() {
    REQUIRE_ECHO();
    QFETCH(QStringList, change);
    QFETCH(QString, said);
    Plant plant("127.0.6.1-127.0.6.2");
    QVERIFY(plant.started());
    plant.holds("127.0.6.1", imageOf(6, "kt-audit", {10, 0, 6, 1}));
    Workstation here;
    QCOMPARE(here.run({"pull", "127.0.6.1", "A"}).exitCode, 0);
    if (!change.isEmpty())
        QCOMPARE(here.run(QStringList{"set", "A"} + change).exitCode, 0);
    // And one whose address answers without a converter.
    QCOMPARE(here.run({"new", "Gone"}).exitCode, 0);
    const QString addresses = here.csv("where.csv", "name,address\nA,127.0.6.1\nGone,127.0.6.2\n");
    const Finished audit = here.run({"audit", "A", "--addresses", addresses});
    QVERIFY2(
        audit.output.contains(said.isEmpty() ? "A  127.0.6.1  in step" : "A  127.0.6.1  differs"),
        audit.output.constData());
    QVERIFY2(audit.output.contains(said.toUtf8()), audit.output.constData());
    QCOMPARE(audit.exitCode, said.isEmpty() ? 0 : 1);

    const Finished both = here.run({"audit", "--addresses", addresses, "--json"});
    QCOMPARE(both.exitCode, 1);
    QVERIFY2(both.output.contains("\"name\":\"Gone\"") &&
                 both.output.contains("\"verdict\":\"no converter\""),
             both.output.constData());
}

// 50 converters behind 5 % loss and 5 % repeats: each ends up with its exact image; a second
// rollout with --changed sends nothing.
void TestPlant::rolloutThroughALossyNetwork() {
    REQUIRE_ECHO();
    Plant plant("127.0.7.1-127.0.7.50", {"--loss", "0.05", "--duplicate", "0.05", "--seed", "9"});
    QVERIFY(plant.started());
    Workstation here;
    QString rows = "name,ip,mask,station_name,id,bytes_in,bytes_out\n";
    for (int i = 1; i <= 50; ++i)
        rows += QStringLiteral("C%1,127.0.7.%1,255.255.255.0,kt-%1,%1,%2,%3\n")
                    .arg(i)
                    .arg(i % 245)
                    .arg((i * 3) % 245);
    const QString file = here.csv("plant.csv", rows);
    QCOMPARE(here.run({"batch", file}).exitCode, 0);
    const Finished rollout = here.run(
        {"rollout", file, "--parallel", "8", "--no-firmware", "--no-read-firmware"}, 240000);
    QVERIFY2(rollout.exitCode == 0, rollout.output.constData());
    QVERIFY2(rollout.output.contains("50 updated, 0 in step, 0 failed"),
             rollout.output.constData());
    for (int i = 1; i <= 50; ++i)
        QCOMPARE(readFile(plant.fileOf(QStringLiteral("127.0.7.%1").arg(i))),
                 here.bankBin(QStringLiteral("C%1").arg(i)));

    // The simulator logs a put once it has waited a moment after its last ACK.
    QTRY_COMPARE_WITH_TIMEOUT(plant.log().count(" put "), 50, 10000);
    const Finished again =
        here.run({"rollout", file, "--changed", "--no-firmware", "--no-read-firmware"}, 240000);
    QVERIFY2(again.exitCode == 0, again.output.constData());
    QVERIFY2(again.output.contains("0 updated, 50 in step, 0 failed"), again.output.constData());
    QTest::qWait(2500);
    QCOMPARE(plant.log().count(" put "), 50);
}

void TestPlant::rolloutReportsRefusingConverters() {
    REQUIRE_ECHO();
    Plant plant("127.0.8.1-127.0.8.6", {"--refuse-uploads", "127.0.8.2,127.0.8.5"});
    QVERIFY(plant.started());
    Workstation here;
    QString rows = "name,ip\n";
    for (int i = 1; i <= 6; ++i)
        rows += QStringLiteral("R%1,127.0.8.%1\n").arg(i);
    const QString file = here.csv("plant.csv", rows);
    QCOMPARE(here.run({"batch", file}).exitCode, 0);
    const Finished rollout = here.run({"rollout", file, "--no-firmware", "--no-read-firmware"});
    QCOMPARE(rollout.exitCode, 1);
    QVERIFY2(rollout.output.contains("4 updated, 0 in step, 2 failed"), rollout.output.constData());
    // The same as JSON: one object a line.
    const Finished json =
        here.run({"rollout", file, "--json", "--no-firmware", "--no-read-firmware"});
    QCOMPARE(json.exitCode, 1);
    const QList<QByteArray> objects = json.output.trimmed().split('\n');
    QCOMPARE(objects.size(), 6);
    QCOMPARE(json.output.count("\"outcome\":\"failed\""), 2);
    QVERIFY2(rollout.output.contains("R2  127.0.8.2  failed: Sending bank.bin failed: the device "
                                     "answered \"this converter takes no uploads\""),
             rollout.output.constData());
    QVERIFY(rollout.output.contains("R5  127.0.8.5  failed"));
    QVERIFY(!QFile::exists(plant.fileOf("127.0.8.2")));
    QCOMPARE(readFile(plant.fileOf("127.0.8.6")), here.bankBin("R6"));
}

// Each converter of a plant waits a moment after its own last upload; updating 300 of them at
// once, twice, must not find the simulated plant busy.
void TestPlant::aLargePlantIsNeverTooBusyForARollout() {
    REQUIRE_ECHO();
    Plant plant("127.0.10.1-127.0.11.44");
    QVERIFY(plant.started());
    Workstation here;
    QString rows = "name,ip\n";
    for (int i = 1; i <= 300; ++i)
        rows += QStringLiteral("L%1,127.0.%2.%3\n").arg(i).arg(10 + i / 256).arg(i % 256);
    const QString file = here.csv("plant.csv", rows);
    QCOMPARE(here.run({"batch", file}).exitCode, 0);
    for (int pass = 1; pass <= 2; ++pass) {
        const Finished rollout = here.run({"rollout", file, "--parallel", "32", "--no-firmware",
                                           "--no-read-firmware", "--no-read-project"});
        QVERIFY2(rollout.output.contains("300 updated, 0 in step, 0 failed"),
                 rollout.output.constData());
    }
}

void TestPlant::aBadRowSendsNothing() {
    Plant plant("127.0.8.11-127.0.8.12");
    QVERIFY(plant.started());
    Workstation here;
    const QString made = here.csv("made.csv", "name,ip\nB1,127.0.8.11\nB2,127.0.8.12\n");
    QCOMPARE(here.run({"batch", made}).exitCode, 0);
    const QString file = here.csv("plant.csv", "name,address\nB1,127.0.8.11\nNoSuch,127.0.8.12\n"
                                               "B2,127.0.8.11\n");
    const Finished rollout = here.run({"rollout", file, "--no-firmware", "--no-read-firmware"});
    QCOMPARE(rollout.exitCode, 1);
    QVERIFY2(rollout.output.contains("line 3: NoSuch: there is no configuration"),
             rollout.output.constData());
    QVERIFY2(rollout.output.contains("line 4: B2: the address 127.0.8.11 is given twice"),
             rollout.output.constData());
    QVERIFY(rollout.output.contains("Nothing was sent."));
    QTest::qWait(300);
    QVERIFY2(!plant.log().contains(" put ") && !plant.log().contains(" get "), plant.log());
}

// Ctrl-C: nothing new starts, what runs ends; every converter holds a whole image or none,
// and the summary names each one that was not updated.
void TestPlant::anInterruptedRolloutTearsNoImage() {
    REQUIRE_ECHO();
    Plant plant("127.0.9.1-127.0.9.30");
    QVERIFY(plant.started());
    Workstation here;
    QString rows = "name,ip\n";
    for (int i = 1; i <= 30; ++i)
        rows += QStringLiteral("S%1,127.0.9.%1\n").arg(i);
    const QString file = here.csv("plant.csv", rows);
    QCOMPARE(here.run({"batch", file}).exitCode, 0);
    // Firmware of 2 MiB makes each update last long enough to be interrupted in the middle.
    QByteArray firmware(2 << 20, Qt::Uninitialized);
    for (qsizetype i = 0; i < firmware.size(); ++i)
        firmware[i] = static_cast<char>(i * 7 + i / 1000);
    writeFile(here.root.path() + "/MASTER/sim40853.sim", firmware);
    QProcess rollout;
    rollout.setProcessChannelMode(QProcess::MergedChannels);
    rollout.start(kCli, {"--root", here.root.path(), "rollout", file, "--parallel", "2"});
    QVERIFY(rollout.waitForStarted());
    QTest::qWait(1500);
    QCOMPARE(rollout.state(), QProcess::Running);
    ::kill(static_cast<pid_t>(rollout.processId()), SIGINT);
    QVERIFY(rollout.waitForFinished(60000));
    QCOMPARE(rollout.exitCode(), 1);
    const QByteArray output = rollout.readAll();
    const QRegularExpressionMatch summary =
        QRegularExpression("(\\d+) updated, 0 in step, 0 failed, (\\d+) not started")
            .match(QString::fromUtf8(output));
    QVERIFY2(summary.hasMatch(), output.constData());
    const int updated = summary.captured(1).toInt();
    QVERIFY(updated > 0);
    QCOMPARE(updated + summary.captured(2).toInt(), 30);
    int holding = 0;
    for (int i = 1; i <= 30; ++i) {
        const QByteArray held = readFile(plant.fileOf(QStringLiteral("127.0.9.%1").arg(i)));
        if (held.isEmpty()) {
            QVERIFY2(output.contains(QStringLiteral("S%1  not started").arg(i).toUtf8()),
                     output.constData());
            continue;
        }
        QCOMPARE(held, here.bankBin(QStringLiteral("S%1").arg(i)));
        ++holding;
    }
    QCOMPARE(holding, updated);
}

QTEST_GUILESS_MAIN(TestPlant)
#include "tst_plant.moc"
