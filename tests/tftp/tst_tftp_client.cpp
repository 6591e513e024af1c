// Our TFTP client against servers this test plays packet by packet on loopback: answers from
// another address or port, repeats, packets out of order, stray datagrams, errors with text,
// option answers never asked for, a server without options, a silent one. Each case has a
// loopback address of its own.

#include "LoopbackSocket.h"
#include "tftp/TftpClient.h"

#include <QTest>

#include <arpa/inet.h>
#include <future>
#include <thread>

using namespace velmarix;
using namespace velmarix::tftp;
using namespace std::chrono_literals;

namespace {

// Limits short enough for a test; the real ones are the defaults.
ClientLimits quickLimits() {
    ClientLimits limits;
    limits.firstAnswer = 1500ms;
    limits.silence = 5s;
    return limits;
}

// The server's side of one case: its well-known port, and what the client sent it.
struct ScriptedServer {
    explicit ScriptedServer(const char* address)
        : address_(address), listener(socketAt(address, 2007)), transfer(socketAt(address)) {}

    // The client's request; the client's end is remembered.
    QByteArray request() {
        const std::optional<Datagram> got = listener.receive(3s).datagram;
        if (!got)
            return {};
        client = got->from;
        return got->bytes;
    }
    // The next packet the client sends to the transfer's port.
    QByteArray fromClient(std::chrono::milliseconds wait = 3s) {
        for (;;) {
            const std::optional<Datagram> got = transfer.receive(wait).datagram;
            if (!got)
                return {};
            if (got->from == client)
                return got->bytes;
        }
    }
    void send(const QByteArray& packet) { transfer.sendTo(packet, client); }

    const char* address_;
    UdpSocket listener;
    UdpSocket transfer;
    Endpoint client;
};

template <typename T> T finished(std::future<T>& future) {
    if (future.wait_for(30s) != std::future_status::ready)
        qFatal("the client did not end");
    return future.get();
}

QByteArray payloadOf(int size, char fill) {
    return QByteArray(size, fill);
}

} // namespace

class TestTftpClient : public QObject {
    Q_OBJECT
private slots:
    void packetsFromElsewhereAreRefused_data();
    void packetsFromElsewhereAreRefused();
    void aWriteAnsweredOnlyByAnotherAddressFails();
    void theServersErrorReachesTheUser();
    void optionsNeverAskedAreRefused_data();
    void optionsNeverAskedAreRefused();
    void aServerWithoutOptionsGets512ByteBlocks();
    void aSmallerWindowAnsweredIsTheWindowUsed();
    void repeatsReorderingAndStrayPacketsCostNothing();
    void aSilentServerIsGivenUp_data();
    void aSilentServerIsGivenUp();
    void aFileLargerThanAllowedIsRefusedAtOnce();
    void aStopEndsAWaitForASilentServer();
    void everyAckTwiceStillSendsEachBlockOnce();
    void aBlockLongerThanAgreedIsRefused_data();
    void aBlockLongerThanAgreedIsRefused();
    void aLostLastAckIsAnsweredAfterTheReadReturns();
};

void TestTftpClient::packetsFromElsewhereAreRefused_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("intruder");
    QTest::addColumn<bool>("beforeFirstAnswer");
    // Another host answers before the server does.
    QTest::newRow("another address, first") << "127.0.0.70"
                                            << "127.0.0.71" << true;
    // The server's own address, another port, once the transfer's port is known.
    QTest::newRow("another port, later") << "127.0.0.72"
                                         << "127.0.0.72" << false;
}

// A block from elsewhere is answered "Unknown transfer ID" and kept out of the file; the
// transfer with the server goes on.
void TestTftpClient::packetsFromElsewhereAreRefused() {
    QFETCH(QString, server);
    QFETCH(QString, intruder);
    QFETCH(bool, beforeFirstAnswer);
    const QByteArray serverAddress = server.toLatin1();
    ScriptedServer device(serverAddress.constData());
    UdpSocket stranger = socketAt(intruder.toLatin1().constData());
    const TftpClient client(at(serverAddress.constData(), 2007), quickLimits());
    auto read = std::async(std::launch::async, [&] { return client.get("bank.bin", 4096, {}); });
    QVERIFY(!device.request().isEmpty());

    const QByteArray first = payloadOf(512, 'a');
    const QByteArray evil = payloadOf(100, 'X');
    if (!beforeFirstAnswer) {
        // Without options: blocks of 512.
        device.send(data(1, first));
        QCOMPARE(device.fromClient(), ack(1));
        stranger.sendTo(data(2, evil), device.client);
    } else {
        stranger.sendTo(data(1, evil), device.client);
    }
    const std::optional<Datagram> refusal = stranger.receive(2s).datagram;
    QVERIFY(refusal);
    QCOMPARE(opcodeOf(refusal->bytes), std::uint16_t(ERROR));
    QCOMPARE(blockOf(refusal->bytes), std::uint16_t(UnknownTransferId));

    const QByteArray last = payloadOf(10, 'b');
    if (beforeFirstAnswer) {
        device.send(data(1, first));
        QCOMPARE(device.fromClient(), ack(1));
    }
    device.send(data(2, last));
    QCOMPARE(device.fromClient(), ack(2));
    const Result<QByteArray> got = finished(read);
    QVERIFY2(got.ok(), qPrintable(got.error()));
    QCOMPARE(got.value(), first + last);
}

// The device at 127.0.0.73 is silent; whatever 127.0.0.74 answers is never its answer.
void TestTftpClient::aWriteAnsweredOnlyByAnotherAddressFails() {
    ScriptedServer device("127.0.0.73");
    UdpSocket stranger = socketAt("127.0.0.74");
    const TftpClient client(at("127.0.0.73", 2007), quickLimits());
    auto sent = std::async(std::launch::async,
                           [&] { return client.put("bank.bin", payloadOf(2048, 'i'), {}); });
    QVERIFY(!device.request().isEmpty());
    // A stranger acknowledges every block it could be asked for.
    for (std::uint16_t block = 0; block <= 3; ++block)
        stranger.sendTo(ack(block), device.client);
    const Status result = finished(sent);
    QVERIFY(!result.ok());
    QVERIFY2(result.error().contains("no answer from the device"), qPrintable(result.error()));
    const std::optional<Datagram> refusal = stranger.receive(1s).datagram;
    QVERIFY(refusal);
    QCOMPARE(blockOf(refusal->bytes), std::uint16_t(UnknownTransferId));
}

void TestTftpClient::theServersErrorReachesTheUser() {
    ScriptedServer device("127.0.0.75");
    const TftpClient client(at("127.0.0.75", 2007), quickLimits());
    auto sent = std::async(std::launch::async,
                           [&] { return client.put("bank.bin", payloadOf(2048, 'i'), {}); });
    QVERIFY(!device.request().isEmpty());
    device.send(error(DiskFull, "flash write-protected \x1b[31mnow"));
    const Status result = finished(sent);
    QVERIFY(!result.ok());
    QCOMPARE(result.error(), QString("Sending bank.bin failed: the device answered \"flash "
                                     "write-protected ?[31mnow\" (TFTP error 3)"));
}

void TestTftpClient::optionsNeverAskedAreRefused_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::newRow("an option never asked") << QByteArray("\0\6timeout\0"
                                                         "5\0",
                                                         12);
    QTest::newRow("a larger window than asked") << QByteArray("\0\6windowsize\0"
                                                              "32\0",
                                                              16);
    QTest::newRow("larger blocks than asked") << QByteArray("\0\6blksize\0"
                                                            "4096\0",
                                                            15);
}

// The transfer ends with error 8 to the server, and nothing is sent.
void TestTftpClient::optionsNeverAskedAreRefused() {
    QFETCH(QByteArray, answer);
    ScriptedServer device("127.0.0.76");
    const TftpClient client(at("127.0.0.76", 2007), quickLimits());
    auto sent = std::async(std::launch::async,
                           [&] { return client.put("bank.bin", payloadOf(2048, 'i'), {}); });
    QVERIFY(!device.request().isEmpty());
    device.send(answer);
    const QByteArray reply = device.fromClient();
    QCOMPARE(opcodeOf(reply), std::uint16_t(ERROR));
    QCOMPARE(blockOf(reply), std::uint16_t(OptionRefused));
    const Status result = finished(sent);
    QVERIFY(!result.ok());
    QVERIFY2(result.error().contains("not asked"), qPrintable(result.error()));
}

// A plain ACK to a request with options: the server takes none, and blocks are 512 bytes.
void TestTftpClient::aServerWithoutOptionsGets512ByteBlocks() {
    ScriptedServer device("127.0.0.77");
    const TftpClient client(at("127.0.0.77", 2007), quickLimits());
    const QByteArray file = payloadOf(1100, 'f');
    auto sent = std::async(std::launch::async, [&] { return client.put("bank.bin", file, {}); });
    const std::optional<Request> asked = parseRequest(device.request());
    QVERIFY(asked);
    QCOMPARE(asked->options,
             (QList<Option>{{"blksize", "1428"}, {"windowsize", "16"}, {"tsize", "1100"}}));
    device.send(ack(0));
    QByteArray received;
    for (std::uint16_t block = 1; block <= 3; ++block) {
        const QByteArray packet = device.fromClient();
        QCOMPARE(opcodeOf(packet), std::uint16_t(DATA));
        QCOMPARE(blockOf(packet), block);
        QCOMPARE(packet.size() - 4, block < 3 ? 512 : 1100 - 2 * 512);
        received += packet.mid(4);
        device.send(ack(block));
    }
    QVERIFY2(finished(sent).ok(), "");
    QCOMPARE(received, file);
}

// The server answers 512-byte blocks in windows of 2: block 3 never goes before an ACK, however
// often the first window is sent again; an ACK of block 1 brings blocks 2 and 3.
void TestTftpClient::aSmallerWindowAnsweredIsTheWindowUsed() {
    ScriptedServer device("127.0.176.1");
    const TftpClient client(at("127.0.176.1", 2007), quickLimits());
    const QByteArray file = payloadOf(1500, 'w');
    auto sent =
        std::async(std::launch::async, [&] { return client.put("sim40853.sim", file, {}); });
    QVERIFY(!device.request().isEmpty());
    device.send(oack({{"blksize", "512"}, {"windowsize", "2"}, {"tsize", "1500"}}));
    QList<std::uint16_t> first;
    for (QByteArray packet = device.fromClient(); !packet.isEmpty();
         packet = device.fromClient(300ms)) {
        QCOMPARE(opcodeOf(packet), std::uint16_t(DATA));
        QCOMPARE(packet.size() - 4, 512);
        first.append(blockOf(packet));
        if (first.size() == 6)
            break;
    }
    QCOMPARE(first.mid(0, 2), (QList<std::uint16_t>{1, 2}));
    QVERIFY2(!first.contains(3), qPrintable(QString::number(first.size())));
    device.send(ack(1));
    QByteArray received = file.left(512);
    for (std::uint16_t block = 2; block <= 3;) {
        const QByteArray packet = device.fromClient();
        QCOMPARE(opcodeOf(packet), std::uint16_t(DATA));
        if (blockOf(packet) < block)
            continue; // the first window, sent again before our ACK came
        QCOMPARE(blockOf(packet), block);
        received += packet.mid(4);
        ++block;
    }
    device.send(ack(3));
    QVERIFY2(finished(sent).ok(), "");
    QCOMPARE(received, file);
}

// Blocks twice, a later block before its turn and three-byte datagrams: the file is whole, and
// none of it counts as a try (two tries only here).
void TestTftpClient::repeatsReorderingAndStrayPacketsCostNothing() {
    ScriptedServer device("127.0.0.78");
    ClientLimits limits = quickLimits();
    limits.maxSends = 2;
    const TftpClient client(at("127.0.0.78", 2007), limits);
    auto read = std::async(std::launch::async, [&] { return client.get("bank.bin", 8192, {}); });
    QVERIFY(!device.request().isEmpty());
    device.send(oack({{"blksize", "1024"}, {"tsize", "2100"}}));
    QCOMPARE(device.fromClient(), ack(0));
    const QByteArray one = payloadOf(1024, '1');
    const QByteArray two = payloadOf(1024, '2');
    const QByteArray three = payloadOf(52, '3');
    device.send(data(2, two)); // before its turn: not taken
    device.send(data(1, one));
    device.send(data(1, one)); // a repeat
    for (int i = 0; i < 20; ++i)
        device.send(QByteArray("\0\3\0", 3));
    QCOMPARE(device.fromClient(), ack(1));
    device.send(data(2, two));
    QCOMPARE(device.fromClient(), ack(2));
    device.send(data(3, three));
    QCOMPARE(device.fromClient(), ack(3));
    const Result<QByteArray> got = finished(read);
    QVERIFY2(got.ok(), qPrintable(got.error()));
    QCOMPARE(got.value(), one + two + three);
}

void TestTftpClient::aSilentServerIsGivenUp_data() {
    QTest::addColumn<bool>("listening");
    QTest::addColumn<QString>("error");
    // A socket takes the request and never answers.
    QTest::newRow("silent") << true << "Reading bank.bin failed: no answer from the device";
    // Nothing listens: the port-unreachable answer ends the wait at once.
    QTest::newRow("no TFTP server")
        << false << "Reading bank.bin failed: no TFTP server answers at the device's address";
}

void TestTftpClient::aSilentServerIsGivenUp() {
    QFETCH(bool, listening);
    std::optional<UdpSocket> silent;
    if (listening)
        silent = socketAt("127.0.0.79", 2007);
    // No first-answer limit to wait out: only "unreachable" can end the second case soon.
    ClientLimits limits = quickLimits();
    if (!listening)
        limits.firstAnswer = 60s;
    const TftpClient client(at("127.0.0.79", 2007), limits);
    auto read = std::async(std::launch::async, [&] { return client.get("bank.bin", 4096, {}); });
    const Result<QByteArray> got = finished(read);
    QVERIFY(!got.ok());
    QTEST(got.error(), "error");
}

// A tsize above what may be read ends the transfer before any block, with error 3.
void TestTftpClient::aFileLargerThanAllowedIsRefusedAtOnce() {
    ScriptedServer device("127.0.0.80");
    const TftpClient client(at("127.0.0.80", 2007), quickLimits());
    auto read = std::async(std::launch::async, [&] { return client.get("bank.bin", 2049, {}); });
    QVERIFY(!device.request().isEmpty());
    device.send(oack({{"blksize", "1024"}, {"tsize", "99999999"}}));
    const QByteArray reply = device.fromClient();
    QCOMPARE(opcodeOf(reply), std::uint16_t(ERROR));
    QCOMPARE(blockOf(reply), std::uint16_t(DiskFull));
    QVERIFY(!finished(read).ok());
}

// Closing the updater's window stops the transfer while the server has gone silent; the
// server hears why.
void TestTftpClient::aStopEndsAWaitForASilentServer() {
    ScriptedServer device("127.0.0.81");
    const TftpClient client(at("127.0.0.81", 2007), quickLimits());
    std::stop_source stop;
    auto read = std::async(std::launch::async,
                           [&] { return client.get("bank.bin", 8192, {}, stop.get_token()); });
    QVERIFY(!device.request().isEmpty());
    device.send(data(1, payloadOf(512, 's')));
    QCOMPARE(device.fromClient(), ack(1));
    stop.request_stop();
    const Result<QByteArray> got = finished(read);
    QCOMPARE(got.error(), QString("Reading bank.bin failed: stopped"));
    const QByteArray told = device.fromClient();
    QCOMPARE(opcodeOf(told), std::uint16_t(ERROR));
}

// A server (or a network) that sends every ACK twice: each block still goes exactly once. A
// client that answered the repeated ACK with the next block again would double every block
// from there on (the Sorcerer's Apprentice).
void TestTftpClient::everyAckTwiceStillSendsEachBlockOnce() {
    ScriptedServer device("127.0.0.80");
    const TftpClient client(at("127.0.0.80", 2007), quickLimits());
    const QByteArray file = payloadOf(512 * 5 + 7, 'd');
    auto sent = std::async(std::launch::async, [&] { return client.put("bank.bin", file, {}); });
    QVERIFY(!device.request().isEmpty());
    device.send(ack(0));
    device.send(ack(0));
    QByteArray received;
    QList<std::uint16_t> blocks;
    for (;;) {
        const QByteArray packet = device.fromClient(1s);
        if (packet.isEmpty())
            break;
        QCOMPARE(opcodeOf(packet), std::uint16_t(DATA));
        blocks.append(blockOf(packet));
        received += packet.mid(4);
        device.send(ack(blockOf(packet)));
        device.send(ack(blockOf(packet)));
    }
    QVERIFY2(finished(sent).ok(), "");
    QCOMPARE(blocks, (QList<std::uint16_t>{1, 2, 3, 4, 5, 6}));
    QCOMPARE(received, file);
}

void TestTftpClient::aBlockLongerThanAgreedIsRefused_data() {
    QTest::addColumn<int>("longBlock");
    QTest::newRow("the first block") << 1;
    QTest::newRow("a later block") << 2;
}

// Without options blocks are 512 bytes: a block of 513 ends the read with error 4 instead of
// counting as a whole block (which would leave the file one byte short and end nothing).
void TestTftpClient::aBlockLongerThanAgreedIsRefused() {
    QFETCH(int, longBlock);
    ScriptedServer device("127.0.0.81");
    const TftpClient client(at("127.0.0.81", 2007), quickLimits());
    auto read =
        std::async(std::launch::async, [&] { return client.get("sim40853.sim", 1 << 20, {}); });
    QVERIFY(!device.request().isEmpty());
    for (int block = 1; block <= longBlock; ++block) {
        const int size = block == longBlock ? 513 : 512;
        device.send(data(static_cast<std::uint16_t>(block), payloadOf(size, 'x')));
        if (block < longBlock)
            QCOMPARE(device.fromClient(), ack(static_cast<std::uint16_t>(block)));
    }
    const QByteArray refusal = device.fromClient();
    QCOMPARE(opcodeOf(refusal), std::uint16_t(ERROR));
    QCOMPARE(blockOf(refusal), std::uint16_t(IllegalOperation));
    const Result<QByteArray> got = finished(read);
    QVERIFY(!got.ok());
    QVERIFY2(got.error().contains("longer than the agreed 512 bytes"), qPrintable(got.error()));
}

// The server lost our last ACK and sends its last block again: the read has returned already
// (the file was whole), and the ACK comes again from the read's own port, to the server's
// transfer ID only, until the read's stay is over; then the port is closed. The server answers
// its request late, so the stay is the longest (a second) and the read's return stands out.
void TestTftpClient::aLostLastAckIsAnsweredAfterTheReadReturns() {
    ScriptedServer device("127.0.177.1");
    UdpSocket stranger = socketAt("127.0.177.2");
    const TftpClient client(at("127.0.177.1", 2007), quickLimits());
    auto read = std::async(std::launch::async, [&] { return client.get("bank.bin", 8192, {}); });
    QVERIFY(!device.request().isEmpty());
    std::this_thread::sleep_for(200ms);
    const QByteArray file = payloadOf(100, 'k');
    device.send(data(1, file));
    QCOMPARE(device.fromClient(), ack(1)); // lost on the way, as far as the server knows
    QCOMPARE(read.wait_for(500ms), std::future_status::ready);
    const Result<QByteArray> got = read.get();
    QVERIFY2(got.ok(), qPrintable(got.error()));
    QCOMPARE(got.value(), file);

    stranger.sendTo(data(1, file), device.client);
    const std::optional<Datagram> toStranger = stranger.receive(200ms).datagram;
    QVERIFY(!toStranger || opcodeOf(toStranger->bytes) != ACK);
    QCOMPARE(device.fromClient(100ms), QByteArray()); // nor is the server told anything
    device.send(data(1, file));
    QCOMPARE(device.fromClient(), ack(1));
    device.send(data(1, file));
    QCOMPARE(device.fromClient(), ack(1));

    std::this_thread::sleep_for(1500ms);
    device.send(data(1, file));
    QCOMPARE(device.fromClient(300ms), QByteArray());
}

QTEST_GUILESS_MAIN(TestTftpClient)
#include "tst_tftp_client.moc"
