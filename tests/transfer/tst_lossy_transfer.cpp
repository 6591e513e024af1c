// The updater and the simulator through a network that loses, repeats and reorders datagrams
// (a relay on loopback with a fixed seed): the device ends up with the exact files, or the
// updater says clearly that it could not reach it.

#include "LossyRelay.h"
#include "TransferFixtures.h"

#include "TftpClient.h"
#include "common/Ipv4Text.h"
#include "image/ConfigRecord.h"
#include "image/DeviceImage.h"

using namespace velmarix;

namespace {

QStringList updaterArguments(const QTemporaryDir& program, const QString& address) {
    return {"--headless",
            address,
            "2007",
            "FW",
            "FR",
            "PW",
            "PR",
            program.path() + "/MASTER/sim40853.sim",
            program.path() + "/bank.bin"};
}

} // namespace

class TestLossyTransfer : public QObject {
    Q_OBJECT
private slots:
    void exactFilesThroughALossyNetwork();
    void aNetworkThatDropsEverythingFailsClearly();
    void progressNotAClock_data();
    void progressNotAClock();
};

// 10 % lost, 5 % twice, 10 % late: image and a 1 MiB firmware go, come back and compare.
void TestLossyTransfer::exactFilesThroughALossyNetwork() {
    Server device;
    QVERIFY(startSimulator(device, "127.0.0.31"));
    const LossyRelay relay("127.0.0.30", "127.0.0.31", {0.10, 0.05, 0.10, 1});
    QTemporaryDir program;
    ConfigRecord record;
    Reset_Config(record);
    record.Slave_ID = 17;
    const QByteArray image = imageOf(record);
    const QByteArray firmware = firmwareBytes(1 << 20);
    writeFile(program.path() + "/bank.bin", image);
    writeFile(program.path() + "/MASTER/sim40853.sim", firmware);

    const Finished run =
        runToEnd(QStringLiteral(VELMARIX_UPDATER), updaterArguments(program, "127.0.0.30"), 150000);
    QVERIFY2(run.exitCode == 0, run.output.constData());
    QVERIFY2(run.output.contains("sim40853.sim on the device is equal to the file."),
             run.output.constData());
    QCOMPARE(readFile(device.folder.path() + "/bank.bin"), image);
    QCOMPARE(readFile(device.folder.path() + "/sim40853.sim"), firmware);
}

void TestLossyTransfer::aNetworkThatDropsEverythingFailsClearly() {
    Server device;
    QVERIFY(startSimulator(device, "127.0.0.33"));
    const LossyRelay relay("127.0.0.32", "127.0.0.33", {1.0, 0, 0, 7});
    QTemporaryDir program;
    ConfigRecord record;
    Reset_Config(record);
    writeFile(program.path() + "/bank.bin", imageOf(record));
    const Finished run =
        runToEnd(QStringLiteral(VELMARIX_UPDATER), updaterArguments(program, "127.0.0.32"), 30000);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.output.contains("Sending bank.bin failed: no answer from the device"),
             run.output.constData());
    QVERIFY(QDir(device.folder.path()).isEmpty());
}

namespace {

tftp::Endpoint endpointAt(const QString& address) {
    return {*dottedDecimalAddress(address), 2007};
}

// A silence limit far shorter than the whole transfer: only progress can keep it going.
tftp::ClientLimits shortSilence() {
    tftp::ClientLimits limits;
    limits.silence = std::chrono::milliseconds(400);
    limits.maxSends = 1000; // the silence limit decides, not the number of sends
    return limits;
}

} // namespace

void TestLossyTransfer::progressNotAClock_data() {
    QTest::addColumn<QString>("relayAt");
    QTest::addColumn<QString>("deviceAt");
    QTest::addColumn<int>("delayMs");    // every datagram held back this long, either way
    QTest::addColumn<int>("stallAfter"); // datagrams before the link dies; -1: it never does
    QTest::addColumn<QString>("error");  // empty: the firmware goes and comes back exact
    // 5 ms each way: 200 blocks take over two seconds, five times the silence limit. A
    // transfer is judged by its progress, so it finishes.
    QTest::newRow("a slow link that keeps moving") << "127.0.0.42"
                                                   << "127.0.0.43" << 5 << -1 << "";
    // The link dies after sixty datagrams: the transfer fails once the device has been silent
    // for the limit, and the device keeps nothing of it.
    QTest::newRow("a link that dies mid-way")
        << "127.0.0.44"
        << "127.0.0.45" << 0 << 60 << "Sending sim40853.sim failed: no answer from the device";
}

void TestLossyTransfer::progressNotAClock() {
    QFETCH(QString, relayAt);
    QFETCH(QString, deviceAt);
    QFETCH(int, delayMs);
    QFETCH(int, stallAfter);
    QFETCH(QString, error);
    Server device;
    QVERIFY(startSimulator(device, deviceAt));
    LossyRelay::Faults faults;
    faults.fixedDelayMs = delayMs;
    faults.stallAfter = stallAfter;
    const LossyRelay relay(relayAt, deviceAt, faults);
    const tftp::TftpClient client(endpointAt(relayAt), shortSilence());
    const QByteArray firmware = firmwareBytes(200 * 1024 + 10);
    const Status sent = client.put("sim40853.sim", firmware, {});
    if (!error.isEmpty()) {
        QVERIFY(!sent.ok());
        QCOMPARE(sent.error(), error);
        QVERIFY(!QFileInfo::exists(device.folder.path() + "/sim40853.sim"));
        return;
    }
    QVERIFY2(sent.ok(), qPrintable(sent.error()));
    const Result<QByteArray> back = client.get("sim40853.sim", firmware.size() + 1, {});
    QVERIFY2(back.ok(), qPrintable(back.error()));
    QCOMPARE(back.value(), firmware);
}

QTEST_GUILESS_MAIN(TestLossyTransfer)
#include "tst_lossy_transfer.moc"
