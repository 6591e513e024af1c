// The updater and the simulator through a network that loses, repeats and reorders datagrams
// (a relay on loopback with a fixed seed): the device ends up with the exact files, or the
// updater says clearly that it could not reach it. A datagram cut short on the way costs the
// upload, never the file the device had.

#include "LossyRelay.h"
#include "TransferFixtures.h"

#include "common/Ipv4Text.h"
#include "image/ConfigRecord.h"
#include "image/DeviceImage.h"
#include "tftp/TftpClient.h"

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
    void anUploadOfAnotherSizeThanAnnouncedKeepsTheOldFile_data();
    void anUploadOfAnotherSizeThanAnnouncedKeepsTheOldFile();
    void aLostLastAckOfAReadIsAnsweredAgain();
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

namespace {

QByteArray blockOf(int number, const QByteArray& bytes) {
    return QByteArray("\0\3", 2) + char(number >> 8) + char(number & 0xFF) + bytes;
}

// The next packet that is not a repeat of an ACK before `block`: that block's ACK, an error,
// or nothing.
QByteArray answerTo(RawTftpPeer& peer, int block) {
    for (;;) {
        const QByteArray packet = peer.receive(3000);
        const bool earlierAck = packet.size() == 4 && packet[1] == 4 &&
                                ((static_cast<unsigned char>(packet[2]) << 8) |
                                 static_cast<unsigned char>(packet[3])) < block;
        if (!earlierAck)
            return packet;
    }
}

} // namespace

void TestLossyTransfer::anUploadOfAnotherSizeThanAnnouncedKeepsTheOldFile_data() {
    QTest::addColumn<int>("announced"); // tsize; -1: none
    QTest::addColumn<int>("sent");      // bytes, in 512-byte blocks
    QTest::addColumn<int>("cut");       // the datagram toward the device cut to 104 bytes; -1: none
    QTest::addColumn<bool>("stored");
    QTest::newRow("the size announced") << 3000 << 3000 << -1 << true;
    QTest::newRow("the size announced, a whole number of blocks") << 1024 << 1024 << -1 << true;
    QTest::newRow("short by a block") << 3000 << 3000 - 512 << -1 << false;
    QTest::newRow("short by a byte") << 3000 << 2999 << -1 << false;
    QTest::newRow("half of it") << 3000 << 1500 << -1 << false;
    QTest::newRow("a byte more") << 3000 << 3001 << -1 << false;
    // Datagram 3 is block 3: 100 bytes of it arrive, a last block to the device.
    QTest::newRow("a datagram cut short on the way") << 3000 << 3000 << 3 << false;
    // Without a size (or with 0, which curl sends when it does not know it) nothing can tell.
    QTest::newRow("no size announced") << -1 << 1500 << -1 << true;
    QTest::newRow("size 0 announced") << 0 << 1500 << -1 << true;
}

// The device takes a firmware only of the size announced for it: one of any other size is
// refused with an error and the firmware already there stays.
void TestLossyTransfer::anUploadOfAnotherSizeThanAnnouncedKeepsTheOldFile() {
    QFETCH(int, announced);
    QFETCH(int, sent);
    QFETCH(int, cut);
    QFETCH(bool, stored);
    Server device;
    QVERIFY(startSimulator(device, "127.0.153.11"));
    const QByteArray old = firmwareBytes(5000, 1);
    writeFile(device.folder.path() + "/sim40853.sim", old);
    LossyRelay::Faults faults;
    faults.cutToServer = cut;
    faults.cutTo = 4 + 100;
    const LossyRelay relay("127.0.153.10", "127.0.153.11", faults);

    RawTftpPeer peer("127.0.153.10");
    QByteArray request("\0\2sim40853.sim\0octet\0", 21);
    if (announced >= 0)
        request += "tsize" + QByteArray(1, '\0') + QByteArray::number(announced) + '\0';
    QVERIFY(peer.send(request));
    const QByteArray agreed = peer.receive(3000);
    QCOMPARE(agreed.left(2), QByteArray(announced >= 0 ? "\0\6" : "\0\4", 2));
    const QByteArray firmware = firmwareBytes(sent, 2);
    QByteArray last;
    for (int block = 1;; ++block) {
        const QByteArray payload = firmware.mid((block - 1) * 512, 512);
        QVERIFY(peer.send(blockOf(block, payload)));
        last = answerTo(peer, block);
        if (last.left(2) != QByteArray("\0\4", 2) || payload.size() < 512)
            break;
    }
    const QByteArray kept = readFile(device.folder.path() + "/sim40853.sim");
    if (stored) {
        QCOMPARE(last.left(2), QByteArray("\0\4", 2));
        QCOMPARE(kept, firmware);
    } else {
        QCOMPARE(kept, old);
        QVERIFY2(last.startsWith(QByteArray("\0\5", 2)), last.constData());
    }
}

// The read's last ACK is lost: the device sends what it has not heard acknowledged again, the
// client (its read already returned) acknowledges the last block again, and the device ends
// the transfer as sent, not as one its client left.
void TestLossyTransfer::aLostLastAckOfAReadIsAnsweredAgain() {
    Server device;
    QVERIFY(startSimulator(device, "127.0.178.2"));
    ConfigRecord record;
    Reset_Config(record);
    record.Slave_ID = 23;
    const QByteArray image = imageOf(record); // two blocks: the last ACK is block 2's
    writeFile(device.folder.path() + "/bank.bin", image);
    LossyRelay::Faults faults;
    faults.loseAckOf = 2;
    const LossyRelay relay("127.0.178.1", "127.0.178.2", faults);
    const tftp::TftpClient client(endpointAt("127.0.178.1"));
    const Result<QByteArray> back = client.get("bank.bin", image.size() + 1, {});
    QVERIFY2(back.ok(), qPrintable(back.error()));
    QCOMPARE(back.value(), image);
    QByteArray log;
    QTRY_VERIFY_WITH_TIMEOUT((log += device.process.readAll()).contains("bytes sent"), 5000);
    QVERIFY2(log.contains("get bank.bin: 2048 bytes sent"), log.constData());
    const LossyRelay::Traffic traffic = relay.traffic();
    QCOMPARE(traffic.dropped, 1);
    QCOMPARE(traffic.acksToServer, 3); // the OACK's, block 2's lost, block 2's again
    QVERIFY(traffic.dataToClient > 2); // the window went again
}

QTEST_GUILESS_MAIN(TestLossyTransfer)
#include "tst_lossy_transfer.moc"
