// Windowed transfers (RFC 7440) between our client and the servers it meets: the simulator, the
// simulator answering as a minimal RFC 1350 server, atftpd (which speaks windowsize) and
// tftpd-hpa (which does not). What each agreed, byte-for-byte files, and the datagrams on the
// wire counted by a relay against the ideal. Each case has loopback addresses of its own
// (127.0.170.x-127.0.174.x).

#include "LossyRelay.h"
#include "TransferFixtures.h"

#include "common/Ipv4Text.h"
#include "tftp/TftpClient.h"
#include "tftp/TftpPacket.h"

using namespace velmarix;

namespace {

tftp::Endpoint endpointAt(const QString& address) {
    return {*dottedDecimalAddress(address), 2007};
}

// DATA packets a transfer of `size` bytes takes without a loss: the last one shorter than a
// block, empty when the size is a whole number of blocks.
int idealBlocks(qsizetype size, int blockSize) {
    return static_cast<int>(size / blockSize) + 1;
}

QByteArray numbered(std::uint16_t block, const QByteArray& payload) {
    return tftp::data(block, payload);
}

// The next packet that is not an ACK of a block before `block` (a repeat of ours, answered
// again), or nothing within a few seconds.
QByteArray nextBut(RawTftpPeer& peer, std::uint16_t opcode, std::uint16_t before) {
    for (;;) {
        const QByteArray packet = peer.receive(3000);
        if (packet.isEmpty() || tftp::opcodeOf(packet) != opcode || tftp::blockOf(packet) >= before)
            return packet;
    }
}

} // namespace

class TestWindowedTransfer : public QObject {
    Q_OBJECT
private slots:
    void whatEachServerAgreesAndExactFiles_data();
    void whatEachServerAgreesAndExactFiles();
    void aLossCostsAWindowAtMost_data();
    void aLossCostsAWindowAtMost();
    void blockNumbersWrapWithAWindow();
    void theReceiverAcknowledgesTheLastBlockInOrder();
    void theSenderGoesOnAfterTheBlockAcknowledged();
    void theSimulatorGrantsItsWindowAtMost_data();
    void theSimulatorGrantsItsWindowAtMost();
    void theUpdaterWithAServerWithoutOptions();
};

void TestWindowedTransfer::whatEachServerAgreesAndExactFiles_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("relayAt");
    QTest::addColumn<QString>("serverAt");
    QTest::addColumn<bool>("answersOptions"); // an OACK, or plain RFC 1350
    QTest::addColumn<int>("blockSize");       // agreed
    QTest::addColumn<int>("windowSize");      // agreed; 1: lock-step
    QTest::newRow("simulator") << "sim"
                               << "127.0.170.1"
                               << "127.0.170.2" << true << 1428 << 16;
    QTest::newRow("simulator --no-options") << "sim --no-options"
                                            << "127.0.170.3"
                                            << "127.0.170.4" << false << 512 << 1;
    QTest::newRow("atftpd") << "atftpd"
                            << "127.0.170.5"
                            << "127.0.170.6" << true << 1428 << 16;
    QTest::newRow("tftpd-hpa (no windowsize)") << "tftpd-hpa"
                                               << "127.0.170.7"
                                               << "127.0.170.8" << true << 1428 << 1;
}

// An image and a 4 MiB firmware out and back through a relay that only counts: what the server
// answered, the files byte for byte, and the DATA and ACK packets the window takes.
void TestWindowedTransfer::whatEachServerAgreesAndExactFiles() {
    QFETCH(QString, server);
    QFETCH(QString, relayAt);
    QFETCH(QString, serverAt);
    QFETCH(bool, answersOptions);
    QFETCH(int, blockSize);
    QFETCH(int, windowSize);
    Server device;
    if (server.startsWith("sim")) {
        QVERIFY(startSimulator(device, serverAt, 2007,
                               server.endsWith("--no-options") ? QStringList{"--no-options"}
                                                               : QStringList{}));
    } else {
        const QString notStarted =
            server == "atftpd" ? startAtftpd(device, serverAt) : startTftpdHpa(device, serverAt);
        if (!notStarted.isEmpty())
            QSKIP(qPrintable(notStarted));
    }
    const LossyRelay relay(relayAt, serverAt, {});
    const tftp::TftpClient client(endpointAt(relayAt));
    const QByteArray image = validImage(21);
    const QByteArray firmware = firmwareBytes(4 << 20, 7);

    int idealToServer = 0;
    int idealToClient = 0;
    int windows = 0; // each way
    for (const auto& [name, bytes] :
         {std::pair{QString("bank.bin"), image}, std::pair{QString("sim40853.sim"), firmware}}) {
        const Status sent = client.put(name, bytes, {});
        QVERIFY2(sent.ok(), qPrintable(sent.error()));
        QCOMPARE(readFile(device.folder.path() + "/" + name), bytes);
        const Result<QByteArray> back = client.get(name, bytes.size(), {});
        QVERIFY2(back.ok(), qPrintable(back.error()));
        QCOMPARE(back.value(), bytes);
        idealToServer += idealBlocks(bytes.size(), blockSize);
        idealToClient += idealBlocks(bytes.size(), blockSize);
        windows += (idealBlocks(bytes.size(), blockSize) + windowSize - 1) / windowSize;
    }

    const LossyRelay::Traffic traffic = relay.traffic();
    QCOMPARE(traffic.oacks.size(), answersOptions ? 4 : 0);
    for (const QByteArray& oack : traffic.oacks) {
        const tftp::OptionAnswer agreed = tftp::readOptionAnswer(oack, 1428, 16);
        QVERIFY2(agreed.refusal.isEmpty(), qPrintable(agreed.refusal));
        QCOMPARE(agreed.blockSize, blockSize);
        QCOMPARE(agreed.windowSize, windowSize);
    }
    qInfo("%s: DATA %d to the server (ideal %d), %d back (ideal %d); ACK %d and %d",
          qPrintable(server), traffic.dataToServer, idealToServer, traffic.dataToClient,
          idealToClient, traffic.acksToServer, traffic.acksToClient);
    // Nothing is lost here: only a late answer on a busy machine sends a window again (a few,
    // and never more than a twentieth).
    const auto within = [windowSize](int count, int ideal) {
        return count >= ideal && count <= ideal + ideal / 20 + 4 * windowSize;
    };
    QVERIFY(within(traffic.dataToServer, idealToServer));
    QVERIFY(within(traffic.dataToClient, idealToClient));
    // One ACK a window, besides the ACK 0 that starts each read.
    const auto acks = [windows](int count) { return count <= windows + windows / 20 + 2 + 4; };
    QVERIFY2(acks(traffic.acksToClient), qPrintable(QString::number(windows)));
    QVERIFY2(acks(traffic.acksToServer), qPrintable(QString::number(windows)));
}

void TestWindowedTransfer::aLossCostsAWindowAtMost_data() {
    QTest::addColumn<QString>("relayAt");
    QTest::addColumn<QString>("deviceAt");
    QTest::addColumn<double>("drop");
    QTest::addColumn<double>("duplicate");
    QTest::addColumn<double>("delay");
    // 10 % of the datagrams lost, 5 % twice, 10 % late (so later ones overtake them), either way.
    QTest::newRow("lost, late and twice") << "127.0.171.1"
                                          << "127.0.171.2" << 0.10 << 0.05 << 0.10;
    // Repeats alone cost nothing: a repeated ACK is never answered with a window.
    QTest::newRow("a fifth twice") << "127.0.171.3"
                                   << "127.0.171.4" << 0.0 << 0.20 << 0.0;
}

// A 512 KiB firmware in windows of 8 through a network that loses, repeats and reorders: the
// files are exact, and no lost or late datagram costs more than a window of blocks sent again;
// repeats start no storm of repeats.
void TestWindowedTransfer::aLossCostsAWindowAtMost() {
    QFETCH(QString, relayAt);
    QFETCH(QString, deviceAt);
    QFETCH(double, drop);
    QFETCH(double, duplicate);
    QFETCH(double, delay);
    Server device;
    QVERIFY(startSimulator(device, deviceAt));
    const LossyRelay relay(relayAt, deviceAt, {drop, duplicate, delay, 11});
    tftp::ClientLimits limits;
    limits.windowSize = 8;
    const tftp::TftpClient client(endpointAt(relayAt), limits);
    const QByteArray firmware = firmwareBytes(512 << 10, 3);
    const int ideal = idealBlocks(firmware.size(), limits.blockSize);

    const Status sent = client.put("sim40853.sim", firmware, {});
    QVERIFY2(sent.ok(), qPrintable(sent.error()));
    QCOMPARE(readFile(device.folder.path() + "/sim40853.sim"), firmware);
    const LossyRelay::Traffic put = relay.traffic();
    const Result<QByteArray> back = client.get("sim40853.sim", firmware.size(), {});
    QVERIFY2(back.ok(), qPrintable(back.error()));
    QCOMPARE(back.value(), firmware);
    const LossyRelay::Traffic both = relay.traffic();

    const int putFaults = put.dropped + put.delayed;
    const int getFaults = both.dropped + both.delayed - putFaults;
    qInfo("put: %d DATA sent for %d blocks, %d lost and %d late; get: %d DATA for %d, %d lost "
          "and %d late; %d repeats in all",
          put.dataToServer, ideal, put.dropped, put.delayed, both.dataToClient, ideal,
          both.dropped - put.dropped, both.delayed - put.delayed, both.duplicated);
    QVERIFY(put.dataToServer >= ideal);
    QVERIFY(both.dataToClient >= ideal);
    // Each lost or late datagram costs one window at most; one more for the request's own.
    QVERIFY2(put.dataToServer <= ideal + limits.windowSize * (putFaults + 1),
             qPrintable(QString::number(put.dataToServer)));
    QVERIFY2(both.dataToClient <= ideal + limits.windowSize * (getFaults + 1),
             qPrintable(QString::number(both.dataToClient)));
}

// 8-byte blocks in windows of 16 over 65 541 blocks: the numbers wrap past 65535 to 0, and the
// file is a whole number of blocks, so an empty block ends it.
void TestWindowedTransfer::blockNumbersWrapWithAWindow() {
    Server device;
    QVERIFY(startSimulator(device, "127.0.172.1"));
    tftp::ClientLimits limits;
    limits.blockSize = 8;
    limits.windowSize = 16;
    const tftp::TftpClient client(endpointAt("127.0.172.1"), limits);
    const QByteArray firmware = firmwareBytes(65540 * 8, 5);
    const Status sent = client.put("sim40853.sim", firmware, {});
    QVERIFY2(sent.ok(), qPrintable(sent.error()));
    QCOMPARE(readFile(device.folder.path() + "/sim40853.sim"), firmware);
    const Result<QByteArray> back = client.get("sim40853.sim", firmware.size(), {});
    QVERIFY2(back.ok(), qPrintable(back.error()));
    QCOMPARE(back.value(), firmware);
}

// An upload in windows of 4: block 3 missing, the simulator acknowledges block 2 (the last in
// order) and takes the window from block 3 again; the file is whole.
void TestWindowedTransfer::theReceiverAcknowledgesTheLastBlockInOrder() {
    Server device;
    QVERIFY(startSimulator(device, "127.0.173.1"));
    RawTftpPeer peer("127.0.173.1");
    const QByteArray firmware = firmwareBytes(8 * 512 + 100, 9);
    const auto block = [&](int n) { return numbered(n, firmware.mid((n - 1) * 512, 512)); };
    QVERIFY(peer.send(tftp::request(
        tftp::WRQ, "sim40853.sim",
        {{"blksize", "512"}, {"windowsize", "4"}, {"tsize", QString::number(firmware.size())}})));
    const QByteArray oack = peer.receive(3000);
    QCOMPARE(tftp::readOptionAnswer(oack, 512, 4).windowSize, 4);
    QVERIFY(peer.send(block(1)));
    QVERIFY(peer.send(block(2)));
    QVERIFY(peer.send(block(4)));
    QCOMPARE(peer.receive(3000), tftp::ack(2));
    for (int n = 3; n <= 6; ++n)
        QVERIFY(peer.send(block(n)));
    QCOMPARE(nextBut(peer, tftp::ACK, 6), tftp::ack(6));
    for (int n = 7; n <= 9; ++n)
        QVERIFY(peer.send(block(n)));
    QCOMPARE(nextBut(peer, tftp::ACK, 9), tftp::ack(9));
    QTRY_COMPARE_WITH_TIMEOUT(readFile(device.folder.path() + "/sim40853.sim"), firmware, 3000);
}

// A download in windows of 4: an ACK of block 2 (the client lost 3) brings blocks 3 to 6.
void TestWindowedTransfer::theSenderGoesOnAfterTheBlockAcknowledged() {
    Server device;
    QVERIFY(startSimulator(device, "127.0.173.2"));
    const QByteArray firmware = firmwareBytes(8 * 512 + 100, 10);
    writeFile(device.folder.path() + "/sim40853.sim", firmware);
    RawTftpPeer peer("127.0.173.2");
    QVERIFY(peer.send(
        tftp::request(tftp::RRQ, "sim40853.sim", {{"blksize", "512"}, {"windowsize", "4"}})));
    QCOMPARE(tftp::readOptionAnswer(peer.receive(3000), 512, 4).windowSize, 4);
    QVERIFY(peer.send(tftp::ack(0)));
    for (std::uint16_t n = 1; n <= 4; ++n)
        QCOMPARE(tftp::blockOf(peer.receive(3000)), n);
    QVERIFY(peer.send(tftp::ack(2)));
    QByteArray received = firmware.left(2 * 512);
    for (std::uint16_t n = 3; n <= 6; ++n) {
        const QByteArray packet = nextBut(peer, tftp::DATA, 3);
        QCOMPARE(tftp::blockOf(packet), n);
        received += packet.mid(4);
    }
    QVERIFY(peer.send(tftp::ack(6)));
    for (std::uint16_t n = 7; n <= 9; ++n) {
        const QByteArray packet = nextBut(peer, tftp::DATA, 7);
        QCOMPARE(tftp::blockOf(packet), n);
        received += packet.mid(4);
    }
    QVERIFY(peer.send(tftp::ack(9)));
    QCOMPARE(received, firmware);
}

void TestWindowedTransfer::theSimulatorGrantsItsWindowAtMost_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("noOptions");
    QTest::addColumn<QByteArray>("answer"); // to a read asking blksize 1428, windowsize 64
    QTest::newRow("its window, 16")
        << "127.0.174.1" << false << tftp::oack({{"blksize", "1428"}, {"windowsize", "16"}});
    // As a minimal server would: block 1 of 512 bytes, no option answer.
    QTest::newRow("--no-options") << "127.0.174.2" << true
                                  << tftp::data(1, firmwareBytes(2000, 12).left(512));
}

void TestWindowedTransfer::theSimulatorGrantsItsWindowAtMost() {
    QFETCH(QString, address);
    QFETCH(bool, noOptions);
    Server device;
    QVERIFY(startSimulator(device, address, 2007,
                           noOptions ? QStringList{"--no-options"} : QStringList{}));
    writeFile(device.folder.path() + "/sim40853.sim", firmwareBytes(2000, 12));
    RawTftpPeer peer(address);
    QVERIFY(peer.send(
        tftp::request(tftp::RRQ, "sim40853.sim", {{"blksize", "1428"}, {"windowsize", "64"}})));
    QTEST(peer.receive(3000), "answer");
    peer.send(tftp::error(tftp::NotDefined, "enough"));
}

// The updater and its read-back against a converter that takes no options: as before windows.
void TestWindowedTransfer::theUpdaterWithAServerWithoutOptions() {
    Server device;
    QVERIFY(startSimulator(device, "127.0.174.3", 2007, {"--no-options"}));
    QTemporaryDir program;
    const QByteArray image = validImage(5);
    const QByteArray firmware = firmwareBytes(300000, 13);
    writeFile(program.path() + "/bank.bin", image);
    writeFile(program.path() + "/MASTER/sim40853.sim", firmware);
    const Finished run =
        runToEnd(QStringLiteral(VELMARIX_UPDATER),
                 {"--headless", "127.0.174.3", "2007", "FW", "FR", "PW", "PR",
                  program.path() + "/MASTER/sim40853.sim", program.path() + "/bank.bin"});
    QVERIFY2(run.exitCode == 0, run.output.constData());
    QCOMPARE(readFile(device.folder.path() + "/bank.bin"), image);
    QCOMPARE(readFile(device.folder.path() + "/sim40853.sim"), firmware);
}

QTEST_GUILESS_MAIN(TestWindowedTransfer)
#include "tst_windowed_transfer.moc"
