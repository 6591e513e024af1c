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
    void aSlowLinkThatKeepsMovingFinishes();
    void aLinkThatDiesMidWayFails();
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

tftp::Endpoint endpointAt(const char* address) {
    return {*dottedDecimalAddress(QString::fromLatin1(address)), 2007};
}

// A silence limit far shorter than the whole transfer: only progress can keep it going.
tftp::ClientLimits shortSilence() {
    tftp::ClientLimits limits;
    limits.silence = std::chrono::milliseconds(400);
    limits.maxSends = 1000; // the silence limit decides, not the number of sends
    return limits;
}

} // namespace

// 5 ms each way: 200 blocks take over two seconds, five times the silence limit. A transfer is
// judged by its progress, so it goes and comes back exact.
void TestLossyTransfer::aSlowLinkThatKeepsMovingFinishes() {
    Server device;
    QVERIFY(startSimulator(device, "127.0.0.43"));
    LossyRelay::Faults slow;
    slow.fixedDelayMs = 5;
    const LossyRelay relay("127.0.0.42", "127.0.0.43", slow);
    const tftp::TftpClient client(endpointAt("127.0.0.42"), shortSilence());
    const QByteArray firmware = firmwareBytes(200 * 1024 + 10);
    const Status sent = client.put("sim40853.sim", firmware, {});
    QVERIFY2(sent.ok(), qPrintable(sent.error()));
    const Result<QByteArray> back = client.get("sim40853.sim", firmware.size() + 1, {});
    QVERIFY2(back.ok(), qPrintable(back.error()));
    QCOMPARE(back.value(), firmware);
}

// The link goes dead after sixty datagrams: the transfer fails once the device has been
// silent for the limit, and the device keeps nothing of it.
void TestLossyTransfer::aLinkThatDiesMidWayFails() {
    Server device;
    QVERIFY(startSimulator(device, "127.0.0.45"));
    LossyRelay::Faults dying;
    dying.stallAfter = 60;
    const LossyRelay relay("127.0.0.44", "127.0.0.45", dying);
    const tftp::TftpClient client(endpointAt("127.0.0.44"), shortSilence());
    const Status sent = client.put("sim40853.sim", firmwareBytes(200 * 1024), {});
    QVERIFY(!sent.ok());
    QCOMPARE(sent.error(), QString("Sending sim40853.sim failed: no answer from the device"));
    QVERIFY(!QFileInfo::exists(device.folder.path() + "/sim40853.sim"));
}

QTEST_GUILESS_MAIN(TestLossyTransfer)
#include "tst_lossy_transfer.moc"
