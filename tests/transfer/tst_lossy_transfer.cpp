// The updater and the simulator through a network that loses, repeats and reorders datagrams
// (a relay on loopback with a fixed seed): the device ends up with the exact files, or the
// updater says clearly that it could not reach it.

#include "LossyRelay.h"
#include "TransferFixtures.h"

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

QTEST_GUILESS_MAIN(TestLossyTransfer)
#include "tst_lossy_transfer.moc"
