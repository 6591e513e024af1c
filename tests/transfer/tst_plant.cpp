// The plant commands against a plant of simulated converters on loopback (kt40853-sim --fleet):
// scan, pull, audit and rollout, as an engineer runs them. Each case has an address range of its
// own.

#include "JsonContract.h"
#include "PlantFixtures.h"
#include "RequireEcho.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QXmlStreamReader>

#include <signal.h>
#include <unistd.h>

using namespace velmarix;

namespace {

// Runs the command line program as a child process against a child simulator that serves a range
// of loopback addresses, and judges it by exit code, printed text and the files left on both
// sides. Plant owns the simulator, its folder and its log; Workstation owns a temporary root that
// is passed to the program on each run. Most cases go the same way: images are put into the plant
// or a CSV is turned into configurations by batch, then a plant command runs, then bank.bin of the
// project is compared with bank.bin of the address. The simulator must have announced itself
// before a command runs, so a case checks started() first.
const QString kCli = QStringLiteral(VELMARIX_CLI);

// A program folder for the CLI.
struct Workstation {
    Finished run(const QStringList& arguments, int limitMs = 120000,
                 Channels channels = Channels::Merged) const {
        return runToEnd(kCli, QStringList{"--root", root.path()} + arguments, limitMs, channels);
    }
    QString csv(const QString& name, const QString& text) const {
        const QString path = root.path() + "/" + name;
        writeFile(path, text.toUtf8());
        return path;
    }
    // A plant file naming `count` configurations PREFIX1… at 127.0.NET.1…, made by batch;
    // empty when batch refused it.
    QString configuredPlant(const QString& prefix, int net, int count) const {
        // Each its own station name, as a plant's converters have (a rollout refuses one name
        // twice in a subnet).
        QString rows = "name,ip,station_name\n";
        for (int i = 1; i <= count; ++i)
            rows += QStringLiteral("%1%2,127.0.%3.%2,%1%2\n").arg(prefix).arg(i).arg(net);
        const QString file = csv("plant.csv", rows);
        return run({"batch", file}).exitCode == 0 ? file : QString();
    }
    QByteArray bankBin(const QString& name) const {
        return readFile(root.path() + "/PROJECTS/" + name + "/bin/bank.bin");
    }
    QTemporaryDir root;
};

// Runs `program` while `holder` keeps the converter at `address` of `plant` busy; with
// `release`, lets it go 1.2 s after the plant first turned a request of the run away there
// (the run has asked, been told busy, and waits to ask again).
Finished runAgainstBusy(Plant& plant, const QString& address, BusyHolder& holder, bool release,
                        const QString& program, const QStringList& arguments,
                        Channels channels = Channels::Merged) {
    QProcess p;
    if (channels == Channels::Merged)
        p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    if (release) {
        const QByteArray turnedAway = (address + ":2007 127.0.0.1:").toLatin1();
        QElapsedTimer clock;
        clock.start();
        const auto told = [&] {
            for (const QByteArray& line : plant.log().split('\n'))
                if (line.startsWith(turnedAway) &&
                    line.contains("not started: another transfer is running here"))
                    return true;
            return false;
        };
        while (!told() && clock.elapsed() < 30000 && p.state() != QProcess::NotRunning) {
        }
        QTest::qWait(1200);
        holder.release();
    }
    const bool ended = p.state() == QProcess::NotRunning || p.waitForFinished(60000);
    if (!ended) {
        p.kill();
        p.waitForFinished();
    }
    return {ended && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            p.readAllStandardOutput(),
            channels == Channels::Apart ? p.readAllStandardError() : QByteArray()};
}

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
    void rolloutToConvertersThatTakeNoOptions();
    void aLargePlantIsNeverTooBusyForARollout();
    void aBadRowSendsNothing();
    void aConfigurationNotFitToBeSentIsNotSent_data();
    void aConfigurationNotFitToBeSentIsNotSent();
    void updateForcedSendsWhatTheFileHolds();
    void aRolloutThatWouldSendNothingIsRefused_data();
    void aRolloutThatWouldSendNothingIsRefused();
    void aRolloutShortOfThreadsStillDoesEveryRow();
    void anInterruptedRolloutTearsNoImage();
    void anInterruptedScanSaysSo_data();
    void anInterruptedScanSaysSo();
    void anInterruptedRolloutSaysSo_data();
    void anInterruptedRolloutSaysSo();
    void anInterruptedAuditSaysSo();
    void aHangupIgnoredAtStartStaysIgnored();
    void theFirmwareIsReadOnceForEveryConverter();
    void hostileStationNames_data();
    void hostileStationNames();
    void aDryRunReadsOnlyAndSaysWhy();
    void changedComparesOnlyWhatIsSent();
    void aLiveLineOnlyOnATerminal();
    void aScanAsksABusyConverterAgain_data();
    void aScanAsksABusyConverterAgain();
    void aRolloutWaitsForABusyConverter_data();
    void aRolloutWaitsForABusyConverter();
    void anUpdateWaitsForABusyConverter();
    void aCtrlCEndsAScansWaitForABusyConverter();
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
    // 127.0.4.5 answers "file not found": a converter without a configuration yet.
    QVERIFY2(lines[4].startsWith("127.0.4.5  new  "), lines[4]);
    QCOMPARE(lines[8], QByteArray("3 converters, 1 new, no configuration, 4 answering but no "
                                  "converter, 0 silent"));

    const Finished json = here.run({"scan", "127.0.4.1-127.0.4.8", "--json"});
    QCOMPARE(json.exitCode, 0);
    QVERIFY2(jsonContractBroken(json.output).isEmpty(),
             qPrintable(jsonContractBroken(json.output)));
    QCOMPARE(json.output.count("\"state\":\"converter\""), 3);
    QVERIFY(json.output.contains("\"gateway\":null,\"id\":1,"));
    QVERIFY(json.output.contains("\"ended\":\"complete\""));

    // The CSV recreates every configuration on a new workstation, images byte for byte.
    const Finished csv =
        here.run({"scan", "127.0.4.1-127.0.4.5", "--csv"}, 120000, Channels::Apart);
    QCOMPARE(csv.exitCode, 0);
    QCOMPARE(csv.errors, QByteArray("3 converters, 1 new, no configuration, 1 answering but no "
                                    "converter, 0 silent\n"));
    Workstation fresh;
    const QString file = fresh.csv("plant.csv", QString::fromUtf8(csv.output));
    // Two converters of one subnet share a station name: the plan's check names it and
    // nothing is written, until the batch says the plant means it.
    const Finished refused = fresh.run({"batch", file});
    QCOMPARE(refused.exitCode, 1);
    QVERIFY2(refused.output.contains("line 4, column station_name: the station name \"kt-a\" is "
                                     "given twice in the subnet 10.0.0.0/24 (line 2 too)"),
             refused.output.constData());
    QVERIFY(!QDir(fresh.root.path() + "/PROJECTS/kt-b").exists());
    const Finished batch = fresh.run({"batch", file, "--allow-same-names"});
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
    // The field is set in the record and the image built again from it. Changing a byte of the
    // finished image, as the scan case does, would make it invalid instead of foreign.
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
        // A refused pull must not leave a half-made project behind.
        QVERIFY(!QDir(here.root.path() + "/PROJECTS/P").exists());
        QCOMPARE(here.run({"pull", "127.0.5.1", "P", "--force"}).exitCode, 0);
    } else {
        QVERIFY2(pull.exitCode == 0, pull.output.constData());
    }
    // Holds for both kinds of row: the foreign image got here through --force, the others through
    // the plain pull.
    QCOMPARE(here.bankBin("P"), image);
    const QString rebuilt = here.root.path() + "/rebuilt.bin";
    QCOMPARE(here.run({"image", "P", "-o", rebuilt, "--force"}).exitCode, 0);
    // Checks both directions. An ordinary image must come out of the settings unchanged; a foreign
    // one must come out different, which shows that its extra field lives in the pulled bank.bin
    // and not in the settings.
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
    // As JSON, in the one contract: refused, replaced, created.
    const auto pulledAs = [&](const QStringList& extra, const QByteArray& state) {
        const Finished json =
            here.run(QStringList{"pull", "127.0.5.2"} + extra + QStringList{"--json"}, 120000,
                     Channels::Apart);
        return jsonContractBroken(json.output).isEmpty() &&
               json.output.contains("\"state\":\"" + state + "\"");
    };
    QVERIFY(pulledAs({"P"}, "refused"));
    QVERIFY(pulledAs({"P", "--force"}, "replaced"));
    QVERIFY(pulledAs({"Q"}, "created"));
}

void TestPlant::auditNamesEachDifference_data() {
    // The row changes the configuration and not the converter, so the converter's side of a
    // message is the value from imageOf in the test below.
    QTest::addColumn<QStringList>("change"); // set's options on the configuration
    QTest::addColumn<QString>("said");
    // An empty text stands for no difference: it selects the in step verdict and exit code 0.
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
    // The two byte counts are checked by label only, not by their values.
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
    // And one whose converter holds no configuration yet: a new one.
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
    QVERIFY2(jsonContractBroken(both.output).isEmpty(),
             qPrintable(jsonContractBroken(both.output)));
    QVERIFY2(both.output.contains("{\"address\":\"127.0.6.2\",\"name\":\"Gone\",\"reason\":"
                                  "\"the device answered \\\"file not found\\\" (TFTP error 1)\","
                                  "\"state\":\"new\"}"),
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
    // The summary, which names each one that failed, is at the end.
    QVERIFY2(rollout.exitCode == 0, rollout.output.right(1500).constData());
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

// Converters that answer as a minimal RFC 1350 server (no options, 512-byte blocks one at a
// time) take image and firmware as they did before windows.
void TestPlant::rolloutToConvertersThatTakeNoOptions() {
    REQUIRE_ECHO();
    Plant plant("127.0.175.1-127.0.175.4", {"--no-options"});
    QVERIFY(plant.started());
    Workstation here;
    const QString file = here.configuredPlant("W", 175, 4);
    QVERIFY(!file.isEmpty());
    const QByteArray firmware = firmwareBytes(150000, 17);
    writeFile(here.root.path() + "/MASTER/sim40853.sim", firmware);
    const Finished rollout = here.run({"rollout", file, "--parallel", "4"});
    QVERIFY2(rollout.exitCode == 0, rollout.output.constData());
    QVERIFY2(rollout.output.contains("4 updated, 0 in step, 0 failed"), rollout.output.constData());
    for (int i = 1; i <= 4; ++i) {
        const QString address = QStringLiteral("127.0.175.%1").arg(i);
        QCOMPARE(readFile(plant.fileOf(address)), here.bankBin(QStringLiteral("W%1").arg(i)));
        QCOMPARE(readFile(plant.fileOf(address, "sim40853.sim")), firmware);
    }
}

void TestPlant::rolloutReportsRefusingConverters() {
    REQUIRE_ECHO();
    Plant plant("127.0.8.1-127.0.8.6", {"--refuse-uploads", "127.0.8.2,127.0.8.5"});
    QVERIFY(plant.started());
    Workstation here;
    const QString file = here.configuredPlant("R", 8, 6);
    QVERIFY(!file.isEmpty());
    const Finished rollout = here.run({"rollout", file, "--no-firmware", "--no-read-firmware"});
    QCOMPARE(rollout.exitCode, 1);
    QVERIFY2(rollout.output.contains("4 updated, 0 in step, 2 failed"), rollout.output.constData());
    // The same as JSON: one object a line.
    const Finished json =
        here.run({"rollout", file, "--json", "--no-firmware", "--no-read-firmware"});
    QCOMPARE(json.exitCode, 1);
    QVERIFY2(jsonContractBroken(json.output).isEmpty(),
             qPrintable(jsonContractBroken(json.output)));
    const QList<QByteArray> objects = json.output.trimmed().split('\n');
    QCOMPARE(objects.size(), 7); // a row each, and the summary
    QCOMPARE(json.output.count("\"state\":\"failed\""), 2);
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
    // A /16, so 127.0.10.255 and 127.0.11.0 are hosts like the others.
    QString rows = "name,ip,mask,station_name\n";
    for (int i = 1; i <= 300; ++i)
        rows += QStringLiteral("L%1,127.0.%2.%3,255.255.0.0,L%1\n")
                    .arg(i)
                    .arg(10 + i / 256)
                    .arg(i % 256);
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
    const QString made =
        here.csv("made.csv", "name,ip,station_name\nB1,127.0.8.11,b1\nB2,127.0.8.12,b2\n");
    QCOMPARE(here.run({"batch", made}).exitCode, 0);
    const QString file = here.csv("plant.csv", "name,address\nB1,127.0.8.11\nNoSuch,127.0.8.12\n"
                                               "B2,127.0.8.11\n");
    const Finished rollout = here.run({"rollout", file, "--no-firmware", "--no-read-firmware"});
    QCOMPARE(rollout.exitCode, 1);
    QVERIFY2(rollout.output.contains("line 3: NoSuch: there is no configuration"),
             rollout.output.constData());
    QVERIFY2(rollout.output.contains(
                 "line 4: B2: column \"address\": the address 127.0.8.11 is given twice"),
             rollout.output.constData());
    QVERIFY2(rollout.output.contains("Problems in the plan: 1; nothing was sent."),
             rollout.output.constData());
    QTest::qWait(300);
    QVERIFY2(!plant.log().contains(" put ") && !plant.log().contains(" get "), plant.log());
}

void TestPlant::aConfigurationNotFitToBeSentIsNotSent_data() {
    QTest::addColumn<QByteArray>("before"); // put before the file's own text
    QTest::addColumn<QByteArray>("drop");   // taken out of it
    QTest::addColumn<bool>("removed");      // no ParGen.xml at all
    QTest::addColumn<QByteArray>("told");
    QTest::newRow("a declaration first")
        << QByteArray(R"(<?xml version="1.0" encoding="UTF-8"?>)"
                      "\n")
        << QByteArray() << false
        << QByteArray("could not be read: something other than its root element comes first");
    QTest::newRow("a comment first") << QByteArray("<!-- edited by hand -->") << QByteArray()
                                     << false << QByteArray("could not be read");
    QTest::newRow("another element first")
        << QByteArray("<Backup/>") << QByteArray() << false
        << QByteArray("could not all be read: it lacks PROFINET_IP1, PROFINET_IP2");
    QTest::newRow("a value missing")
        << QByteArray() << QByteArray("<PROFIBUS_SLAVE_ID_DEV>10</PROFIBUS_SLAVE_ID_DEV>") << false
        << QByteArray("could not all be read: it lacks PROFIBUS_SLAVE_ID_DEV,");
    QTest::newRow("a value the dialog refuses")
        << QByteArray() << QByteArray("<PROFIBUS_SLAVE_ID_DEV>10<") << false
        << QByteArray("ID Device must be between 1 and 125");
    QTest::newRow("never set") << QByteArray() << QByteArray() << true
                               << QByteArray("There is no ParGen.xml");
    QTest::newRow("left by a killed batch")
        << QByteArray(".tmp") << QByteArray() << true << QByteArray("There is no ParGen.xml");
}

// A configuration whose values would not all reach its image as they stand is refused before
// anything is sent, by rollout (a dry run too) and update alike: never an image of defaults
// reported "updated".
void TestPlant::aConfigurationNotFitToBeSentIsNotSent() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, drop);
    QFETCH(bool, removed);
    QFETCH(QByteArray, told);
    Plant plant("127.0.233.1-127.0.233.2");
    QVERIFY(plant.started());
    Workstation here;
    const QString made = here.configuredPlant("F", 233, 2);
    QVERIFY(!made.isEmpty());
    const QString parGen = here.root.path() + "/PROJECTS/F1/ParGen.xml";
    QByteArray text = readFile(parGen);
    if (drop == "<PROFIBUS_SLAVE_ID_DEV>10<")
        text.replace(drop, "<PROFIBUS_SLAVE_ID_DEV>0<");
    else if (!drop.isEmpty())
        text.replace(drop, "");
    QVERIFY(QFile::remove(parGen));
    if (removed && !before.isEmpty()) // what a writer killed before its rename leaves
        writeFile(here.root.path() + "/PROJECTS/F1/.ParGen.xml.tmp-99999-x", text.left(40));
    else if (!removed)
        writeFile(parGen, before + text);
    const QByteArray heldBefore = readFile(plant.fileOf("127.0.233.1"));
    const QByteArray bankBinBefore = here.bankBin("F1");
    // An address column always: without one the plan would take the file's own address.
    const QString file = here.csv("plan.csv", "name,address\nF1,127.0.233.1\nF2,127.0.233.2\n");

    for (const QStringList& extra : {QStringList{}, QStringList{"--dry-run"}}) {
        const Finished rollout = here.run(QStringList{"rollout", file} + extra);
        QCOMPARE(rollout.exitCode, 1);
        QVERIFY2(rollout.output.contains("line 2: F1: ") && rollout.output.contains(told) &&
                     rollout.output.contains("Nothing was sent."),
                 rollout.output.constData());
        QVERIFY2(!rollout.output.contains("updated"), rollout.output.constData());
    }
    const Finished update = here.run({"update", "F1", "127.0.233.1"});
    QCOMPARE(update.exitCode, 1);
    QVERIFY2(update.output.contains(told) && update.output.contains("--force"),
             update.output.constData());
    QCOMPARE(here.bankBin("F1"), bankBinBefore);
    QTest::qWait(300);
    QVERIFY2(!plant.log().contains(" put ") && !plant.log().contains(" get "), plant.log());
    QCOMPARE(readFile(plant.fileOf("127.0.233.1")), heldBefore);
}

// The engineer may insist: update --force sends what the file holds, and says what it is.
void TestPlant::updateForcedSendsWhatTheFileHolds() {
    REQUIRE_ECHO();
    Plant plant("127.0.233.11-127.0.233.11");
    QVERIFY(plant.started());
    Workstation here;
    QCOMPARE(here.run({"new", "G"}).exitCode, 0);
    const Finished forced =
        here.run({"update", "G", "127.0.233.11", "--force", "--no-firmware", "--no-read-firmware"});
    QCOMPARE(forced.exitCode, 0);
    QVERIFY2(forced.output.contains("warning: There is no ParGen.xml"), forced.output.constData());
    velmarix::ConfigRecord reset;
    velmarix::Reset_Config(reset);
    QCOMPARE(readFile(plant.fileOf("127.0.233.11")), velmarix::imageOf(reset));
}

void TestPlant::aRolloutThatWouldSendNothingIsRefused_data() {
    QTest::addColumn<QStringList>("options");
    QTest::newRow("every choice left out")
        << QStringList{"--no-firmware", "--no-read-firmware", "--no-project", "--no-read-project"};
    // MASTER/ holds no firmware, so the firmware is skipped and nothing is left to send.
    QTest::newRow("no firmware, the configuration left out")
        << QStringList{"--no-project", "--no-read-project"};
    QTest::newRow("a dry run of the same") << QStringList{"--no-project", "--dry-run"};
}

// A rollout that would send nothing is refused before it starts, rather than reporting every
// converter "updated".
void TestPlant::aRolloutThatWouldSendNothingIsRefused() {
    REQUIRE_ECHO();
    QFETCH(QStringList, options);
    Plant plant("127.0.19.1-127.0.19.2");
    QVERIFY(plant.started());
    Workstation here;
    const QString file = here.configuredPlant("N", 19, 2);
    QVERIFY(!file.isEmpty());
    const Finished rollout = here.run(QStringList{"rollout", file} + options);
    QCOMPARE(rollout.exitCode, 1);
    QVERIFY2(rollout.output.startsWith("Nothing would be sent: choose to send the configuration"),
             rollout.output.constData());
    QVERIFY2(!rollout.output.contains("updated"), rollout.output.constData());
    QTest::qWait(300);
    QVERIFY2(!plant.log().contains(" put ") && !plant.log().contains(" get "), plant.log());
}

// A system that gives the rollout fewer threads than --parallel asks: the threads it got do
// every row, the summary says how many could not start, and nothing is reported undone.
// The limit on threads binds only an ordinary user, so the rollout runs as one, keeping the
// right to send echo requests. The limit counts every thread of that user, so it is a user no
// other test runs as (not nobody), whose three threads are the rollout's own.
void TestPlant::aRolloutShortOfThreadsStillDoesEveryRow() {
    REQUIRE_ECHO();
    if (::geteuid() != 0)
        QSKIP("only root can run the rollout as another user with a thread limit");
    const QString setpriv = QStandardPaths::findExecutable("setpriv");
    const QString prlimit = QStandardPaths::findExecutable("prlimit");
    if (setpriv.isEmpty() || prlimit.isEmpty())
        QSKIP("setpriv or prlimit is missing (package util-linux)");
    const QStringList asThatUser{"--reuid=61818", "--regid=61818", "--clear-groups",
                                 "--inh-caps",    "+net_raw",      "--ambient-caps",
                                 "+net_raw",      prlimit,         "--nproc=3:3"};
    // A container may map no such user or keep the capability from it: that is the system's
    // refusal, said as such, not the rollout's.
    if (const Finished can = runToEnd(setpriv, asThatUser + QStringList{"/bin/true"});
        can.exitCode != 0)
        QSKIP(qPrintable("cannot run a program as another user with cap_net_raw here: " +
                         QString::fromLocal8Bit(can.output).trimmed()));
    constexpr int kCount = 12;
    Plant plant(QStringLiteral("127.0.18.1-127.0.18.%1").arg(kCount));
    QVERIFY(plant.started());
    Workstation here;
    const QString file = here.configuredPlant("T", 18, kCount);
    QVERIFY(!file.isEmpty());
    // That user may read the configurations and write the rollout's lock.
    QDirIterator all(here.root.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                     QDirIterator::Subdirectories);
    QFile::setPermissions(here.root.path(), QFileDevice::Permissions(0x7777));
    while (all.hasNext())
        QFile::setPermissions(all.next(), QFileDevice::Permissions(0x7777));
    const Finished rollout =
        runToEnd(setpriv,
                 asThatUser + QStringList{kCli, "--root", here.root.path(), "rollout", file,
                                          "--parallel", "8", "--no-firmware", "--no-read-firmware"},
                 120000);
    QVERIFY2(rollout.exitCode == 0, rollout.output.constData());
    QVERIFY2(rollout.output.contains("of 8 threads could not be started (a system limit)"),
             rollout.output.constData());
    QVERIFY2(rollout.output.contains(
                 QStringLiteral("%1 updated, 0 in step, 0 failed").arg(kCount).toUtf8()),
             rollout.output.constData());
    for (int i = 1; i <= kCount; ++i)
        QCOMPARE(readFile(plant.fileOf(QStringLiteral("127.0.18.%1").arg(i))),
                 here.bankBin(QStringLiteral("T%1").arg(i)));
}

// Ctrl-C: nothing new starts, what runs ends; every converter holds a whole image or none,
// the summary names each one that was not updated, and --remaining holds the plan of the rest.
void TestPlant::anInterruptedRolloutTearsNoImage() {
    REQUIRE_ECHO();
    Plant plant("127.0.9.1-127.0.9.30");
    QVERIFY(plant.started());
    Workstation here;
    const QString file = here.configuredPlant("S", 9, 30);
    QVERIFY(!file.isEmpty());
    // Firmware of 2 MiB makes each update last long enough to be interrupted in the middle.
    QByteArray firmware(2 << 20, Qt::Uninitialized);
    for (qsizetype i = 0; i < firmware.size(); ++i)
        firmware[i] = static_cast<char>(i * 7 + i / 1000);
    writeFile(here.root.path() + "/MASTER/sim40853.sim", firmware);
    QProcess rollout;
    rollout.setProcessChannelMode(QProcess::MergedChannels);
    const QString left = here.root.path() + "/left.csv";
    rollout.start(kCli, {"--root", here.root.path(), "rollout", file, "--parallel", "2",
                         "--remaining", left});
    QVERIFY(rollout.waitForStarted());
    // Stopped once the first converter is done, whatever the machine's pace.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(plant.fileOf("127.0.9.1")), 60000);
    QCOMPARE(rollout.state(), QProcess::Running);
    // A second rollout over the same configurations meanwhile is refused, naming the first.
    const Finished second = here.run({"rollout", file, "--parallel", "2"});
    QCOMPARE(second.exitCode, 1);
    QVERIFY2(second.output.contains(QStringLiteral("Another rollout (process %1) is updating")
                                        .arg(rollout.processId())
                                        .toUtf8()),
             second.output.constData());
    QCOMPARE(rollout.state(), QProcess::Running);
    ::kill(static_cast<pid_t>(rollout.processId()), SIGINT);
    QVERIFY(rollout.waitForFinished(60000));
    QCOMPARE(rollout.exitCode(), 130);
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

    // What was left is a plan of its own, and running it finishes exactly the rest.
    QCOMPARE(readFile(left).count('\n'), 1 + 30 - updated);
    const Finished rest = here.run({"rollout", left});
    QVERIFY2(rest.exitCode == 0 && rest.output.contains(QStringLiteral("%1 updated, 0 in step, 0 "
                                                                       "failed\n")
                                                            .arg(30 - updated)
                                                            .toUtf8()),
             rest.output.constData());
    for (int i = 1; i <= 30; ++i) {
        const QString address = QStringLiteral("127.0.9.%1").arg(i);
        QCOMPARE(readFile(plant.fileOf(address)), here.bankBin(QStringLiteral("S%1").arg(i)));
        QCOMPARE(readFile(plant.fileOf(address, "sim40853.sim")), firmware);
    }

    // --changed compares the firmware too: the converter that lost it gets it again, and only
    // that one is sent anything.
    QVERIFY(QFile::remove(plant.fileOf("127.0.9.7", "sim40853.sim")));
    const Finished changed = here.run({"rollout", file, "--changed"});
    QVERIFY2(changed.exitCode == 0 && changed.output.contains("1 updated, 29 in step, 0 failed"),
             changed.output.constData());
    QCOMPARE(readFile(plant.fileOf("127.0.9.7", "sim40853.sim")), firmware);
}

void TestPlant::anInterruptedScanSaysSo_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QList<int>>("sent");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("text, Ctrl-C") << "" << QList<int>{SIGINT} << 130;
    QTest::newRow("JSON, Ctrl-C twice") << "--json" << QList<int>{SIGINT, SIGINT} << 130;
    QTest::newRow("JSON, SIGTERM") << "--json" << QList<int>{SIGTERM} << 143;
    QTest::newRow("CSV, SIGHUP") << "--csv" << QList<int>{SIGHUP} << 129;
}

// A scan of a /22 stopped part-way: it says on stderr how many addresses it did not look at,
// the JSON ends with a summary saying it was interrupted, and the exit code is not 0, so a
// partial inventory never passes for a whole one.
void TestPlant::anInterruptedScanSaysSo() {
    REQUIRE_ECHO();
    QFETCH(QString, format);
    QFETCH(QList<int>, sent);
    QFETCH(int, exitCode);
    Workstation here;
    QProcess scan;
    QStringList arguments{"--root", here.root.path(), "scan", "127.0.20.0/22"};
    if (!format.isEmpty())
        arguments << format;
    scan.start(kCli, arguments);
    QVERIFY(scan.waitForStarted());
    QTest::qWait(700);
    QCOMPARE(scan.state(), QProcess::Running);
    for (const int number : sent) {
        // Never kill(0, …): that would be this test's own process group.
        if (scan.processId() > 0)
            ::kill(static_cast<pid_t>(scan.processId()), number);
        QTest::qWait(100);
    }
    QVERIFY(scan.state() == QProcess::NotRunning || scan.waitForFinished(30000));
    QCOMPARE(scan.exitStatus(), QProcess::NormalExit);
    QCOMPARE(scan.exitCode(), exitCode);
    const QByteArray out = scan.readAllStandardOutput();
    const QByteArray err = scan.readAllStandardError();
    QVERIFY2(err.contains("Interrupted (") && err.contains("addresses were not looked at."),
             err.constData());
    if (format == "--json") {
        QVERIFY2(jsonContractBroken(out).isEmpty(), qPrintable(jsonContractBroken(out)));
        QVERIFY2(out.contains("\"ended\":\"interrupted\""), out.right(300).constData());
    } else if (format == "--csv") {
        QVERIFY(out.startsWith("name,ip,mask,gateway,station_name,id,bytes_in,bytes_out,address"));
        QVERIFY2(err.contains("not looked at"), err.constData());
    } else {
        QVERIFY2(out.contains("not looked at"), out.right(300).constData());
    }
}

void TestPlant::anInterruptedRolloutSaysSo_data() {
    QTest::addColumn<int>("net"); // each row its own plant, 127.0.NET.1-24
    QTest::addColumn<bool>("json");
    QTest::addColumn<bool>("firmware"); // a firmware in MASTER/
    QTest::addColumn<QList<int>>("sent");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("remainingUnwritable"); // --remaining names a file that cannot be
    QTest::newRow("JSON, firmware, Ctrl-C twice")
        << 25 << true << true << QList<int>{SIGINT, SIGINT} << 130 << false;
    QTest::newRow("text, firmware, SIGTERM")
        << 26 << false << true << QList<int>{SIGTERM} << 143 << false;
    QTest::newRow("text, no firmware, SIGHUP")
        << 27 << false << false << QList<int>{SIGHUP} << 129 << false;
    QTest::newRow("JSON, no firmware, Ctrl-C")
        << 28 << true << false << QList<int>{SIGINT} << 130 << false;
    QTest::newRow("text, SIGTERM, the remaining rows cannot be written")
        << 236 << false << false << QList<int>{SIGTERM} << 143 << true;
}

// A rollout stopped part-way, by any stop signal, with or without a firmware to send: it exits
// 128 + the signal, says so on stderr, reports every row of the plan (JSON: one object each and
// the summary), and each converter holds what its row says: updated, whole; not started,
// nothing. Without a firmware in MASTER/ the summary says the firmware was skipped.
void TestPlant::anInterruptedRolloutSaysSo() {
    REQUIRE_ECHO();
    QFETCH(int, net);
    QFETCH(bool, json);
    QFETCH(bool, firmware);
    QFETCH(QList<int>, sent);
    QFETCH(int, exitCode);
    QFETCH(bool, remainingUnwritable);
    constexpr int kCount = 24;
    // Without a firmware an update is over in moments: the converters after the first two
    // answer nothing once written, so the rollout is still reading them back when stopped.
    QStringList silent;
    for (int i = 3; i <= kCount; ++i)
        silent << QStringLiteral("127.0.%1.%2").arg(net).arg(i);
    Plant plant(QStringLiteral("127.0.%1.1-127.0.%1.%2").arg(net).arg(kCount),
                firmware ? QStringList() : QStringList{"--silent-after-write", silent.join(',')});
    QVERIFY(plant.started());
    Workstation here;
    const QString file = here.configuredPlant("R", net, kCount);
    QVERIFY(!file.isEmpty());
    QByteArray held;
    if (firmware) {
        held = firmwareBytes(2 << 20, static_cast<quint32>(net));
        writeFile(here.root.path() + "/MASTER/sim40853.sim", held);
    }
    QProcess rollout;
    QStringList arguments{"--root", here.root.path(), "rollout", file, "--parallel", "2"};
    if (json)
        arguments << "--json";
    const QString unwritable = here.root.path() + "/no such folder/left.csv";
    if (remainingUnwritable)
        arguments << "--remaining" << unwritable;
    rollout.start(kCli, arguments);
    QVERIFY(rollout.waitForStarted());
    // Stopped once the first converters are done, whatever the machine's pace.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(plant.fileOf(QStringLiteral("127.0.%1.2").arg(net))),
                             60000);
    if (!firmware) // and the next two written, waiting for their read-back
        QTRY_VERIFY_WITH_TIMEOUT(
            QFileInfo::exists(plant.fileOf(QStringLiteral("127.0.%1.3").arg(net))) &&
                QFileInfo::exists(plant.fileOf(QStringLiteral("127.0.%1.4").arg(net))),
            60000);
    QCOMPARE(rollout.state(), QProcess::Running);
    for (const int number : sent) {
        if (rollout.processId() > 0)
            ::kill(static_cast<pid_t>(rollout.processId()), number);
        QTest::qWait(50);
    }
    QVERIFY(rollout.state() == QProcess::NotRunning || rollout.waitForFinished(60000));
    QCOMPARE(rollout.exitStatus(), QProcess::NormalExit);
    QCOMPARE(rollout.exitCode(), exitCode);
    const QByteArray out = rollout.readAllStandardOutput();
    const QByteArray err = rollout.readAllStandardError();
    QVERIFY2(err.contains("Interrupted (") && err.contains("converters were not started."),
             err.constData());
    if (remainingUnwritable)
        QVERIFY2(err.contains(QStringLiteral("converters were not started.\nCannot write %1: ")
                                  .arg(unwritable)
                                  .toUtf8()),
                 err.constData());

    // What each converter's row says.
    QMap<int, QString> states;
    if (json) {
        QVERIFY2(jsonContractBroken(out).isEmpty(), qPrintable(jsonContractBroken(out)));
        const QList<QByteArray> lines = out.trimmed().split('\n');
        QCOMPARE(lines.size(), kCount + 1); // every row of the plan, then the summary
        for (const QByteArray& line : lines) {
            const QJsonObject object = QJsonDocument::fromJson(line).object();
            if (object.contains("summary")) {
                QCOMPARE(object["ended"].toString(), QStringLiteral("interrupted"));
                QCOMPARE(object["firmware"].toString(),
                         firmware ? QStringLiteral("sent") : QStringLiteral("skipped"));
                continue;
            }
            states.insert(object["name"].toString().mid(1).toInt(), object["state"].toString());
        }
    } else {
        // A row as each converter ends, or, for those never started, in the summary's list.
        for (int i = 1; i <= kCount; ++i) {
            const QRegularExpression line(
                QStringLiteral("^(?:  )?R%1  (?:127\\.0\\.%2\\.%1  )?([a-z, ]+?)(:|$)")
                    .arg(i)
                    .arg(net),
                QRegularExpression::MultilineOption);
            const QRegularExpressionMatch match = line.match(QString::fromUtf8(out));
            QVERIFY2(match.hasMatch(), qPrintable(QStringLiteral("R%1 in\n").arg(i) + out));
            states.insert(i, match.captured(1).replace(", ", "_").replace(' ', '_'));
        }
        QCOMPARE(out.contains("firmware skipped: there is no"), !firmware);
    }
    QCOMPARE(states.size(), kCount);
    int notStarted = 0;
    for (int i = 1; i <= kCount; ++i) {
        const QString address = QStringLiteral("127.0.%1.%2").arg(net).arg(i);
        const QString& state = states[i];
        if (state == "updated") {
            QCOMPARE(readFile(plant.fileOf(address)), here.bankBin(QStringLiteral("R%1").arg(i)));
            if (firmware)
                QCOMPARE(readFile(plant.fileOf(address, "sim40853.sim")), held);
        } else if (state == "not_started") {
            ++notStarted;
            QVERIFY2(!QFileInfo::exists(plant.fileOf(address)), qPrintable(address));
        } else {
            // Stopped in the middle: written but not read back, or failed with the reason.
            QVERIFY2(state == "written_not_verified" || state == "failed",
                     qPrintable(address + ": " + state));
        }
    }
    QVERIFY(notStarted > 0);
}

// An audit stopped part-way exits 130, and its JSON still holds a row for every configuration,
// those not looked at too.
void TestPlant::anInterruptedAuditSaysSo() {
    REQUIRE_ECHO();
    constexpr int kCount = 200;
    Plant plant("127.0.29.1-127.0.29.200");
    QVERIFY(plant.started());
    Workstation here;
    QVERIFY(!here.configuredPlant("A", 29, kCount).isEmpty());
    QProcess audit;
    audit.start(kCli, {"--root", here.root.path(), "audit", "--json"});
    QVERIFY(audit.waitForStarted());
    QTest::qWait(300);
    QCOMPARE(audit.state(), QProcess::Running);
    ::kill(static_cast<pid_t>(audit.processId()), SIGINT);
    QVERIFY(audit.waitForFinished(30000));
    QCOMPARE(audit.exitStatus(), QProcess::NormalExit);
    QCOMPARE(audit.exitCode(), 130);
    const QByteArray out = audit.readAllStandardOutput();
    QVERIFY2(jsonContractBroken(out).isEmpty(), qPrintable(jsonContractBroken(out)));
    QCOMPARE(out.trimmed().split('\n').size(), kCount + 1);
    QVERIFY(out.contains("\"state\":\"not_looked_at\""));
    QVERIFY(out.contains("\"ended\":\"interrupted\""));
    QVERIFY2(audit.readAllStandardError().contains("configurations were not looked at"),
             "stderr says nothing of what was not looked at");
}

// Started under nohup (SIGHUP ignored), a scan is not stopped when the terminal goes away: that
// choice of the user's stands.
void TestPlant::aHangupIgnoredAtStartStaysIgnored() {
    REQUIRE_ECHO();
    const QString nohup = QStandardPaths::findExecutable("nohup");
    if (nohup.isEmpty())
        QSKIP("nohup is missing (package coreutils)");
    Workstation here;
    QProcess scan;
    scan.start(nohup, {kCli, "--root", here.root.path(), "scan", "127.0.24.0/24"});
    QVERIFY(scan.waitForStarted());
    QTest::qWait(500);
    QCOMPARE(scan.state(), QProcess::Running);
    ::kill(static_cast<pid_t>(scan.processId()), SIGHUP);
    QVERIFY(scan.state() == QProcess::NotRunning || scan.waitForFinished(30000));
    QCOMPARE(scan.exitStatus(), QProcess::NormalExit);
    QCOMPARE(scan.exitCode(), 0);
    QVERIFY(scan.readAllStandardOutput().contains("254 answering but no converter, 0 silent\n"));
}

// The firmware file is written over in place while the rollout runs: every converter gets the
// firmware as it was read once at the start, whole, and the read-backs compare against that.
void TestPlant::theFirmwareIsReadOnceForEveryConverter() {
    REQUIRE_ECHO();
    Plant plant("127.0.15.1-127.0.15.8");
    QVERIFY(plant.started());
    Workstation here;
    const QString file = here.configuredPlant("F", 15, 8);
    QVERIFY(!file.isEmpty());
    const QByteArray original = firmwareBytes(1 << 20, 1);
    const QString firmwarePath = here.root.path() + "/MASTER/sim40853.sim";
    writeFile(firmwarePath, original);
    QProcess rollout;
    rollout.setProcessChannelMode(QProcess::MergedChannels);
    rollout.start(kCli, {"--root", here.root.path(), "rollout", file, "--parallel", "2"});
    QVERIFY(rollout.waitForStarted());
    QTest::qWait(400);
    const QByteArray other = firmwareBytes(1 << 20, 2);
    {
        // In place, piece by piece, as a copy over the old file does.
        QFile overwritten(firmwarePath);
        QVERIFY(overwritten.open(QIODevice::ReadWrite));
        for (qsizetype at = 0; at < other.size(); at += 64 * 1024) {
            overwritten.seek(at);
            overwritten.write(other.mid(at, 64 * 1024));
            overwritten.flush();
            QTest::qWait(20);
        }
    }
    QVERIFY(rollout.state() == QProcess::NotRunning || rollout.waitForFinished(120000));
    const QByteArray output = rollout.readAll();
    // A slow start may read the file while it is being written: then nothing is sent at all.
    if (output.contains("changed while it was read; nothing was sent")) {
        QCOMPARE(rollout.exitCode(), 1);
        for (int i = 1; i <= 8; ++i)
            QVERIFY(!QFile::exists(plant.fileOf(QStringLiteral("127.0.15.%1").arg(i))));
        return;
    }
    QVERIFY2(rollout.exitCode() == 0 && output.contains("8 updated, 0 in step, 0 failed"),
             output.constData());
    // One firmware, whole, for all: the one read at the start (the new one only if the start
    // came after the copy ended).
    const QByteArray held = readFile(plant.fileOf("127.0.15.1", "sim40853.sim"));
    QVERIFY(held == original || held == other);
    for (int i = 2; i <= 8; ++i)
        QCOMPARE(readFile(plant.fileOf(QStringLiteral("127.0.15.%1").arg(i), "sim40853.sim")),
                 held);
}

void TestPlant::hostileStationNames_data() {
    QTest::addColumn<QByteArray>("station");
    QTest::addColumn<QByteArray>("inCsv"); // the CSV's station_name field
    QTest::addColumn<bool>("kept");        // batch and pull make it, byte for byte
    QTest::newRow("a formula") << QByteArray("=hyperlink(1)") << QByteArray("'=hyperlink(1)")
                               << true;
    QTest::newRow("a sum") << QByteArray("+1+1") << QByteArray("'+1+1") << true;
    QTest::newRow("a function") << QByteArray("@sum(1+1)") << QByteArray("'@sum(1+1)") << true;
    QTest::newRow("a minus") << QByteArray("-kt") << QByteArray("'-kt") << true;
    QTest::newRow("capitals") << QByteArray("KT-01") << QByteArray("KT-01") << true;
    QTest::newRow("all 16 characters")
        << QByteArray("abcdefghijklmnop") << QByteArray("abcdefghijklmnop") << true;
    // Blanks at the ends are bytes of the image too: the CSV quotes them and batch keeps them.
    QTest::newRow("a leading blank")
        << QByteArray(" kt-lead") << QByteArray("\" kt-lead\"") << true;
    QTest::newRow("a trailing blank")
        << QByteArray("kt-trail ") << QByteArray("\"kt-trail \"") << true;
    QTest::newRow("an escape sequence")
        << QByteArray("kt\x1b[2J") << QByteArray("kt\x1b[2J") << false;
    QTest::newRow("a line break") << QByteArray("kt\nx") << QByteArray("\"kt\nx\"") << false;
}

// A converter's station name that a spreadsheet would run gets an apostrophe in scan's CSV,
// which batch reads back to the same name; one with controls is shown escaped in the text,
// escaped in the JSON, and refused by batch and pull, so no ParGen.xml is ever malformed.
void TestPlant::hostileStationNames() {
    REQUIRE_ECHO();
    QFETCH(QByteArray, station);
    QFETCH(QByteArray, inCsv);
    QFETCH(bool, kept);
    Plant plant("127.0.16.1-127.0.16.1");
    QVERIFY(plant.started());
    plant.holds("127.0.16.1", imageOf(9, station, {10, 0, 16, 1}));
    Workstation here;
    const Finished text = here.run({"scan", "127.0.16.1-127.0.16.1"});
    QVERIFY2(!text.output.contains('\x1b'), text.output.constData());
    const Finished json = here.run({"scan", "127.0.16.1-127.0.16.1", "--json"});
    QVERIFY2(jsonContractBroken(json.output).isEmpty(),
             qPrintable(jsonContractBroken(json.output)));
    QVERIFY2(!json.output.contains('\x1b'), json.output.constData());
    const Finished csv =
        here.run({"scan", "127.0.16.1-127.0.16.1", "--csv"}, 120000, Channels::Apart);
    QCOMPARE(csv.exitCode, 0);
    QVERIFY2(csv.output.contains("," + inCsv + ",9,"), csv.output.constData());

    Workstation fresh;
    const Finished batch =
        fresh.run({"batch", fresh.csv("plant.csv", QString::fromLatin1(csv.output))});
    const Finished pull = fresh.run({"pull", "127.0.16.1", "Pulled"});
    if (kept) {
        QVERIFY2(batch.exitCode == 0, batch.output.constData());
        QCOMPARE(pull.exitCode, 0);
        for (const QString& name :
             QDir(fresh.root.path() + "/PROJECTS").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QCOMPARE(fresh.bankBin(name), readFile(plant.fileOf("127.0.16.1")));
            // Every ParGen.xml written is XML any other tool can read.
            QXmlStreamReader xml(readFile(fresh.root.path() + "/PROJECTS/" + name + "/ParGen.xml"));
            while (!xml.atEnd())
                xml.readNext();
            QVERIFY2(!xml.hasError(), qPrintable(name + ": " + xml.errorString()));
        }
        return;
    }
    QCOMPARE(batch.exitCode, 1);
    QVERIFY2(batch.output.contains("control character"), batch.output.constData());
    QCOMPARE(pull.exitCode, 1);
    QVERIFY2(pull.output.contains("control character"), pull.output.constData());
    QVERIFY(QDir(fresh.root.path() + "/PROJECTS").isEmpty());
}

// A dry run sends nothing: with --changed it reads each converter and lists exactly those
// whose configuration changed, with the settings in the dialog's words.
void TestPlant::aDryRunReadsOnlyAndSaysWhy() {
    REQUIRE_ECHO();
    Plant plant("127.0.17.1-127.0.17.4");
    QVERIFY(plant.started());
    Workstation here;
    const QString file = here.configuredPlant("D", 17, 4);
    QVERIFY(!file.isEmpty());
    QCOMPARE(here.run({"rollout", file, "--no-firmware", "--no-read-firmware"}).exitCode, 0);
    QTRY_COMPARE_WITH_TIMEOUT(plant.log().count(" put "), 4, 10000);
    QCOMPARE(here.run({"set", "D2", "--bytes-in", "100"}).exitCode, 0);
    QCOMPARE(here.run({"set", "D4", "--station-name", "kt-new"}).exitCode, 0);

    const Finished all =
        here.run({"rollout", file, "--dry-run", "--no-firmware", "--no-read-firmware"});
    QCOMPARE(all.exitCode, 0);
    QVERIFY2(all.output.contains("4 would be updated, 0 in step; nothing was sent"),
             all.output.constData());
    const Finished changed = here.run(
        {"rollout", file, "--dry-run", "--changed", "--no-firmware", "--no-read-firmware"});
    QCOMPARE(changed.exitCode, 0);
    QVERIFY2(
        changed.output.contains("D2  127.0.17.2  would be updated: Number Byte IN: "
                                "configuration \"100\", converter \"244\"") &&
            changed.output.contains("D4  127.0.17.4  would be updated: SNMP Name of Station") &&
            changed.output.contains("D1  127.0.17.1  in step") &&
            changed.output.contains("2 would be updated, 2 in step; nothing was sent"),
        changed.output.constData());
    const Finished json = here.run({"rollout", file, "--dry-run", "--changed", "--no-firmware",
                                    "--no-read-firmware", "--json"});
    QVERIFY2(jsonContractBroken(json.output).isEmpty(),
             qPrintable(jsonContractBroken(json.output)));
    QCOMPARE(json.output.count("\"state\":\"would_update\""), 2);
    QTest::qWait(300);
    QCOMPARE(plant.log().count(" put "), 4);
}

// A rollout that leaves the configuration out is in step once the converter holds its firmware,
// whatever image the converter holds: --changed compares only what would be sent.
void TestPlant::changedComparesOnlyWhatIsSent() {
    REQUIRE_ECHO();
    Plant plant("127.0.235.1-127.0.235.2");
    QVERIFY(plant.started());
    Workstation here;
    const QString file = here.configuredPlant("W", 235, 2);
    QVERIFY(!file.isEmpty());
    writeFile(here.root.path() + "/MASTER/sim40853.sim", firmwareBytes(5000, 3));
    QCOMPARE(here.run({"rollout", file}).exitCode, 0);
    QTRY_COMPARE_WITH_TIMEOUT(plant.log().count(" put "), 4, 10000);
    // .1 now holds an older image than its configuration's.
    plant.holds("127.0.235.1", imageOf(9, "kt-old", {127, 0, 235, 1}));
    const QStringList firmwareOnly{"--changed", "--no-project", "--no-read-project"};
    for (int run = 0; run < 2; ++run) {
        const Finished again = here.run(QStringList{"rollout", file} + firmwareOnly);
        QCOMPARE(again.exitCode, 0);
        QVERIFY2(again.output.contains("0 updated, 2 in step, 0 failed"), again.output.constData());
    }
    QTest::qWait(300);
    QCOMPARE(plant.log().count(" put "), 4);
    QCOMPARE(readFile(plant.fileOf("127.0.235.1")), imageOf(9, "kt-old", {127, 0, 235, 1}));
    // Sending the configuration again, the image counts.
    const Finished withImage = here.run({"rollout", file, "--changed", "--dry-run"});
    QVERIFY2(withImage.output.contains("W1  127.0.235.1  would be updated") &&
                 withImage.output.contains("1 would be updated, 1 in step"),
             withImage.output.constData());
}

// On a terminal a scan shows how far it is on one line of stderr, written over itself and
// cleared at the end; off a terminal nothing of it is printed.
void TestPlant::aLiveLineOnlyOnATerminal() {
    REQUIRE_ECHO();
    const QString script = QStandardPaths::findExecutable("script");
    if (script.isEmpty())
        QSKIP("script is missing (package bsdutils): no terminal to run the scan on");
    Workstation here;
    const QString scan =
        QStringLiteral("%1 --root %2 scan 127.0.21.0/24").arg(kCli, here.root.path());
    const Finished onTerminal = runToEnd(script, {"-qec", scan, "/dev/null"}, 60000);
    QCOMPARE(onTerminal.exitCode, 0);
    QVERIFY2(onTerminal.output.contains("/254, 0 converters, ") &&
                 onTerminal.output.contains("254 answering but no converter"),
             onTerminal.output.left(400).constData());
    const Finished offTerminal = here.run({"scan", "127.0.21.0/24"}, 60000, Channels::Apart);
    QCOMPARE(offTerminal.exitCode, 0);
    QCOMPARE(offTerminal.errors, QByteArray());
    QVERIFY(!offTerminal.output.contains('\r'));
}

void TestPlant::aScanAsksABusyConverterAgain_data() {
    QTest::addColumn<int>("net");
    QTest::addColumn<bool>("freed");
    QTest::addColumn<QString>("output");
    QTest::newRow("freed while it waits") << 154 << true << "json";
    QTest::newRow("still busy, as JSON") << 155 << false << "json";
    QTest::newRow("still busy, as CSV") << 156 << false << "csv";
}

// A converter busy with another transfer is there: the scan asks it again and reads it once it
// is free; still busy after its tries, it is reported busy, counted, kept out of the CSV, and
// the scan exits 1, as not every address was read.
void TestPlant::aScanAsksABusyConverterAgain() {
    QFETCH(int, net);
    QFETCH(bool, freed);
    QFETCH(QString, output);
    REQUIRE_ECHO();
    const QString range = QStringLiteral("127.0.%1.1-127.0.%1.3").arg(net);
    Plant plant(range);
    QVERIFY(plant.started());
    for (int i = 1; i <= 3; ++i)
        plant.holds(QStringLiteral("127.0.%1.%2").arg(net).arg(i),
                    imageOf(i, "kt-busy", {10, 0, 0, static_cast<std::uint8_t>(i)}));
    const QString busy = QStringLiteral("127.0.%1.2").arg(net);
    BusyHolder holder(busy);
    QVERIFY(holder.hold());
    Workstation here;
    QStringList arguments{"--root", here.root.path(), "scan", range, "--" + output};
    if (!freed)
        arguments << "--busy-tries"
                  << "2";
    const Finished scan =
        runAgainstBusy(plant, busy, holder, freed, kCli, arguments, Channels::Apart);
    if (freed) {
        QCOMPARE(scan.exitCode, 0);
        QCOMPARE(scan.output.count("\"state\":\"converter\""), 3);
        QVERIFY2(scan.output.contains("\"busy\":0,"), scan.output.constData());
        QVERIFY(scan.output.contains("\"ended\":\"complete\""));
        return;
    }
    QCOMPARE(scan.exitCode, 1);
    QVERIFY2(scan.errors.contains("Not done: 1 of 3 addresses were not read: the device answered "
                                  "\"busy, try again later\" (TFTP error 0); still busy after 2 "
                                  "tries."),
             scan.errors.constData());
    if (output == "csv") {
        QVERIFY2(scan.errors.startsWith(
                     "2 converters, 0 answering but no converter, 0 silent, 1 busy, not read\n"),
                 scan.errors.constData());
        QCOMPARE(scan.output.count('\n'), 3); // the header and two converters
        QVERIFY(!scan.output.contains(busy.toLatin1()));
        return;
    }
    QVERIFY2(jsonContractBroken(scan.output).isEmpty(),
             qPrintable(jsonContractBroken(scan.output)));
    QVERIFY2(
        scan.output.contains(("{\"address\":\"" + busy +
                              "\",\"reason\":\"the device answered \\\"busy, try again later\\\" "
                              "(TFTP error 0); still busy after 2 tries\",\"state\":\"busy\"}")
                                 .toLatin1()),
        scan.output.constData());
    QVERIFY2(scan.output.contains("\"summary\":{\"busy\":1,\"converter\":2,"),
             scan.output.constData());
    QVERIFY(scan.output.contains("\"ended\":\"incomplete\""));
}

void TestPlant::aRolloutWaitsForABusyConverter_data() {
    QTest::addColumn<int>("net");
    QTest::addColumn<bool>("freed");
    QTest::newRow("freed while it waits") << 157 << true;
    QTest::newRow("still busy") << 158 << false;
}

// On a terminal: the live line says a converter is waited for; freed, the rollout updates it,
// still busy after its tries, the row fails naming them.
void TestPlant::aRolloutWaitsForABusyConverter() {
    QFETCH(int, net);
    QFETCH(bool, freed);
    REQUIRE_ECHO();
    const QString script = QStandardPaths::findExecutable("script");
    if (script.isEmpty())
        QSKIP("script is missing (package bsdutils): no terminal to run the rollout on");
    Plant plant(QStringLiteral("127.0.%1.1-127.0.%1.3").arg(net));
    QVERIFY(plant.started());
    Workstation here;
    const QString file = here.configuredPlant("B", net, 3);
    QVERIFY(!file.isEmpty());
    const QString busy = QStringLiteral("127.0.%1.2").arg(net);
    BusyHolder holder(busy);
    QVERIFY(holder.hold());
    const QString rollout =
        QStringLiteral("%1 --root %2 rollout %3 --no-firmware --no-read-firmware --busy-tries %4")
            .arg(kCli, here.root.path(), file, freed ? "7" : "3");
    const Finished run =
        runAgainstBusy(plant, busy, holder, freed, script, {"-qec", rollout, "/dev/null"});
    QVERIFY2(run.output.contains("1 waiting for a busy converter"), run.output.constData());
    if (freed) {
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.output.contains("3 updated, 0 in step, 0 failed"), run.output.constData());
        QCOMPARE(readFile(plant.fileOf(busy)), here.bankBin("B2"));
        return;
    }
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.output.contains(
                 ("B2  " + busy +
                  "  failed: Sending bank.bin failed: the device answered \"busy, try again "
                  "later\" (TFTP error 0); still busy after 3 tries")
                     .toLatin1()),
             run.output.constData());
    QVERIFY(run.output.contains("2 updated, 0 in step, 1 failed"));
}

// update runs the updater, whose lines say each wait; freed, the update goes through.
void TestPlant::anUpdateWaitsForABusyConverter() {
    REQUIRE_ECHO();
    Plant plant("127.0.159.1-127.0.159.2"); // more than one, so the log names the converter
    QVERIFY(plant.started());
    Workstation here;
    QVERIFY(!here.configuredPlant("U", 159, 1).isEmpty());
    BusyHolder holder("127.0.159.1");
    QVERIFY(holder.hold());
    const Finished update = runAgainstBusy(plant, "127.0.159.1", holder, true, kCli,
                                           {"--root", here.root.path(), "update", "U1",
                                            "127.0.159.1", "--no-firmware", "--no-read-firmware"});
    QVERIFY2(update.exitCode == 0, update.output.constData());
    // What it holds is read first, for the history: that read is the first to wait.
    QVERIFY2(update.output.contains("Reading bank.bin before the change: the converter at "
                                    "127.0.159.1:2007 is busy; trying again in 0.5 s (try 2 of 7)"),
             update.output.constData());
    QCOMPARE(readFile(plant.fileOf("127.0.159.1")), here.bankBin("U1"));
}

// A try is something new: the first Ctrl-C ends the wait for a busy converter at once, and the
// converter is reported busy, not read, with the scan interrupted.
void TestPlant::aCtrlCEndsAScansWaitForABusyConverter() {
    REQUIRE_ECHO();
    Plant plant("127.0.160.1-127.0.160.2");
    QVERIFY(plant.started());
    plant.holds("127.0.160.1", imageOf(1, "kt-c", {10, 0, 0, 1}));
    BusyHolder holder("127.0.160.2");
    QVERIFY(holder.hold());
    Workstation here;
    QProcess scan;
    scan.start(kCli, {"--root", here.root.path(), "scan", "127.0.160.1-127.0.160.2", "--json"});
    QElapsedTimer clock;
    clock.start();
    while (!plant.log().contains("127.0.160.2:2007 127.0.0.1:") && clock.elapsed() < 20000) {
    }
    QTest::qWait(200);
    QCOMPARE(scan.state(), QProcess::Running);
    clock.restart();
    ::kill(static_cast<pid_t>(scan.processId()), SIGINT);
    QVERIFY(scan.waitForFinished(10000));
    QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(scan.exitCode(), 130);
    const QByteArray out = scan.readAllStandardOutput();
    QVERIFY2(jsonContractBroken(out).isEmpty(), qPrintable(jsonContractBroken(out)));
    QVERIFY2(out.contains("(TFTP error 0); stopped while it waited, after ") &&
                 out.contains("\"state\":\"busy\"") && out.contains("\"ended\":\"interrupted\""),
             out.constData());
}

// The tests need an event loop but no display. The moc output is included below because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestPlant)
#include "tst_plant.moc"
