// The simulator's side of the protocol, datagram by datagram: options taken once and only when
// well-formed, stray datagrams that cost no try, links in its folder never followed, the port
// it was given, and a log nobody reads. Each case has a loopback address of its own.

#include "TransferFixtures.h"

#include "common/Ipv4Text.h"
#include "image/ConfigRecord.h"
#include "image/DeviceImage.h"
#include "tftp/TftpClient.h"

#include <QElapsedTimer>
#include <QStandardPaths>

#include <atomic>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>

using namespace velmarix;

namespace {

// Sends hand-made TFTP packets to a simulator process and checks its replies, its log and the
// files in its folder. A request is built from a zero byte, the opcode and the fields; lengths are
// given explicitly because the fields contain zero bytes, at which a plain C string would end. A
// typical test starts the simulator, puts an image into its folder, asks for it and holds the
// first packet, then disturbs the transfer before reading the rest. Log checks end the process
// first, so that its output is complete when it is read.
QByteArray requestOf(char opcode, const QByteArray& fields) {
    return QByteArray("\0", 1) + opcode + fields;
}

// A simulator at `address` holding a valid image, and a peer whose read of it has begun: its
// first block is at hand, not yet acknowledged.
struct ReadUnderWay {
    ReadUnderWay(const QString& address, int slaveId) : peer(address), image(validImage(slaveId)) {
        if (!startSimulator(device, address))
            return;
        writeFile(device.folder.path() + "/bank.bin", image);
        peer.send(QByteArray("\0\1bank.bin\0octet\0", 17));
        first = peer.receive(3000);
        begun = first.startsWith(QByteArray("\0\3\0\1", 4));
    }
    Server device;
    RawTftpPeer peer;
    QByteArray image;
    QByteArray first;
    bool begun = false;
};

} // namespace

class TestSimulatorProtocol : public QObject {
    Q_OBJECT
private slots:
    void optionsAreTakenOnceAndOnlyWellFormed_data();
    void optionsAreTakenOnceAndOnlyWellFormed();
    void strayDatagramsCostNoTry();
    void strangersAndRepeatsLeaveTheTransferAlone_data();
    void strangersAndRepeatsLeaveTheTransferAlone();
    void theClientsErrorEndsTheTransfer();
    void linksInItsFolderAreNeverFollowed_data();
    void linksInItsFolderAreNeverFollowed();
    void portZeroTellsThePortItGot();
    void theLogQuotesNamesShortAndWithoutControls();
    void aLogNobodyReadsHoldsUpNothing();
    void aLogNobodyReadsCostsNoTimeAtTheEnd();
    void everyAckTwiceGetsEachBlockOnce();
    void aDatagramLongerThanTheBlockIsRefused_data();
    void aDatagramLongerThanTheBlockIsRefused();
    void strangersGetFewAnswersAndNonTftpNone();
    void aWildcardListenerAnswersFromTheAddressAsked();
    void aLogReaderThatGoesAwayCostsOnlyLines();
    void oneClientCannotMakeOtherConvertersBusy();
    void requestsThatNeverAnswerLeaveRoomForAnUpdate();
    void aLinkWhereAConvertersFolderGoesIsRefused();
    void aPlantBeyondTheDescriptorLimitIsRefused();
    void blockNumbersWrapPast65535();
    void aFloodAtAKeptPortHoldsUpNothing();
};

void TestSimulatorProtocol::optionsAreTakenOnceAndOnlyWellFormed_data() {
    QTest::addColumn<QByteArray>("options");
    QTest::addColumn<QByteArray>("answer"); // the first packet back

    // Data block 1 as the first reply means that no option was accepted: an accepted one is
    // answered with opcode 6 before any data.
    const QByteArray plainData("\0\3\0\1", 4);
    // The first value counts and the repeat is dropped. The literals are split after \0 because a
    // digit directly behind it would be read as part of the octal escape.
    QTest::newRow("block size twice") << QByteArray("blksize\0"
                                                    "1024\0blksize\0"
                                                    "512\0",
                                                    25)
                                      << QByteArray("\0\6blksize\0"
                                                    "1024\0",
                                                    15);
    QTest::newRow("negative size") << QByteArray("tsize\0-1\0", 9) << plainData;
    QTest::newRow("escape sequence") << QByteArray("blksize\0\x1b[2J\0", 13) << plainData;
    // The number is larger than a signed 64-bit integer can hold, though it consists of digits
    // only.
    QTest::newRow("20 digits") << QByteArray("tsize\0"
                                             "12345678901234567890\0",
                                             27)
                               << plainData;
    // In a read request the client sends size 0 and the reply carries the real size, here the 2048
    // bytes of the image.
    QTest::newRow("well-formed size") << QByteArray("tsize\0"
                                                    "0\0",
                                                    8)
                                      << QByteArray("\0\6tsize\0"
                                                    "2048\0",
                                                    13);
}

void TestSimulatorProtocol::optionsAreTakenOnceAndOnlyWellFormed() {
    QFETCH(QByteArray, options);
    QFETCH(QByteArray, answer);
    Server device;
    QVERIFY(startSimulator(device, "127.0.0.20"));
    writeFile(device.folder.path() + "/bank.bin", validImage(4));
    RawTftpPeer peer("127.0.0.20");
    QVERIFY(peer.send(requestOf(1, QByteArray("bank.bin\0octet\0", 15) + options)));
    const QByteArray first = peer.receive(3000);
    // Only the start is compared, because a data packet goes on with file contents after its four
    // header bytes.
    QCOMPARE(first.left(answer.size()), answer);
    if (first.startsWith(QByteArray("\0\6", 2)))
        QCOMPARE(first, answer); // nothing else agreed
}

// Ten three-byte datagrams while a block waits for its ACK: the transfer goes on.
void TestSimulatorProtocol::strayDatagramsCostNoTry() {
    ReadUnderWay read("127.0.0.21", 8);
    QVERIFY(read.begun);
    auto& [device, peer, image, first, begun] = read;
    for (int i = 0; i < 10; ++i)
        QVERIFY(peer.send(QByteArray("\0\4\0", 3)));
    QCOMPARE(readRest(peer, first, 512), image);
}

void TestSimulatorProtocol::strangersAndRepeatsLeaveTheTransferAlone_data() {
    QTest::addColumn<QString>("strangerAddress");
    QTest::newRow("another address") << "127.0.0.28";
    QTest::newRow("another port") << "127.0.0.1";
}

// An ACK from a stranger gets "Unknown transfer ID" and moves nothing; the client's transfer
// goes on to the last byte.
void TestSimulatorProtocol::strangersAndRepeatsLeaveTheTransferAlone() {
    QFETCH(QString, strangerAddress);
    ReadUnderWay read("127.0.0.27", 14);
    QVERIFY(read.begun);
    auto& [device, peer, image, first, begun] = read;
    RawTftpPeer stranger("127.0.0.27", strangerAddress);
    QVERIFY(stranger.sendInto(peer, QByteArray("\0\4\0\1", 4)));
    QCOMPARE(stranger.receive(3000).left(4), QByteArray("\0\5\0\5", 4));
    QCOMPARE(readRest(peer, first, 512), image);
}

// An error from the client ends the transfer, and the log says so in the client's words.
void TestSimulatorProtocol::theClientsErrorEndsTheTransfer() {
    Server device;
    QVERIFY(startSimulator(device, "127.0.0.29"));
    writeFile(device.folder.path() + "/bank.bin", validImage(15));
    RawTftpPeer peer("127.0.0.29");
    QVERIFY(peer.send(QByteArray("\0\1bank.bin\0octet\0", 17)));
    QVERIFY(!peer.receive(3000).isEmpty());
    // Error code 0 has no meaning of its own, so the text is all the log can report.
    QVERIFY(peer.send(QByteArray("\0\5\0\0disk on fire\0", 17)));
    QCOMPARE(peer.receive(1500), QByteArray()); // no more blocks, no answer to the error
    device.process.terminate();
    QVERIFY(device.process.waitForFinished(5000));
    const QByteArray log = device.process.readAll();
    QVERIFY2(log.contains("get bank.bin: failed: the client ended it: disk on fire"),
             log.constData());
}

void TestSimulatorProtocol::linksInItsFolderAreNeverFollowed_data() {
    // The value is also the name of the file or FIFO created outside the device's folder.
    QTest::addColumn<QString>("target"); // what bank.bin links to
    QTest::addColumn<bool>("upload");
    // Opening a FIFO for writing normally blocks until somebody reads it, so a simulator that
    // followed this link could hang.
    QTest::newRow("upload onto a link to a FIFO") << "fifo" << true;
    QTest::newRow("upload onto a link to a file elsewhere") << "file" << true;
    QTest::newRow("download of a link to a file elsewhere") << "file" << false;
}

// The device keeps its own files only: a link in its folder is refused with a TFTP error, and
// what it points to stays as it was.
void TestSimulatorProtocol::linksInItsFolderAreNeverFollowed() {
    QFETCH(QString, target);
    QFETCH(bool, upload);
    Server device;
    QVERIFY(startSimulator(device, "127.0.0.22"));
    QTemporaryDir elsewhere;
    const QString pointed = elsewhere.path() + "/" + target;
    const QByteArray secret = "not the device's";
    if (target == "fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(pointed).constData(), 0600), 0);
    else
        writeFile(pointed, secret);
    const QString link = device.folder.path() + "/bank.bin";
    QVERIFY(QFile::link(pointed, link));

    RawTftpPeer peer("127.0.0.22");
    if (upload) {
        QVERIFY(peer.send(QByteArray("\0\2bank.bin\0octet\0", 17)));
        const QByteArray answer = peer.receive(3000);
        // An upload is refused with code 2, while a download below gets code 1, as if there were
        // no such file.
        QCOMPARE(answer.left(4), QByteArray("\0\5\0\2", 4)); // access violation
    } else {
        QVERIFY(peer.send(QByteArray("\0\1bank.bin\0octet\0", 17)));
        const QByteArray answer = peer.receive(3000);
        QCOMPARE(answer.left(4), QByteArray("\0\5\0\1", 4)); // file not found
    }
    // Catches an upload that leaves the target alone but replaces the link by a file of its own.
    QVERIFY(QFileInfo(link).isSymLink());
    if (target == "fifo") {
        // The FIFO is only looked at: reading it like the other target could block, as nobody
        // writes to it.
        struct stat status {};
        QCOMPARE(::stat(QFile::encodeName(pointed).constData(), &status), 0);
        QVERIFY(S_ISFIFO(status.st_mode));
    } else {
        QCOMPARE(readFile(pointed), secret);
    }
}

void TestSimulatorProtocol::portZeroTellsThePortItGot() {
    Server device;
    // With port 0 the system picks a free port, so the first line of output is the only place to
    // learn it.
    device.process.start(QStringLiteral(VELMARIX_SIM),
                         {"--listen", "127.0.0.23:0", "--dir", device.folder.path()});
    QVERIFY(device.process.waitForReadyRead(5000));
    const QByteArray line = device.process.readLine();
    QVERIFY2(line.startsWith("kt40853-sim listening on 127.0.0.23:"), line.constData());
    // The text checked above is 36 characters long, so the port starts there and ends at the
    // comma. toInt gives 0 for anything that is not a number, which fails the check below.
    const int port = line.mid(36).split(',').front().toInt();
    QVERIFY2(port > 0, line.constData());
}

void TestSimulatorProtocol::theLogQuotesNamesShortAndWithoutControls() {
    Server device;
    QVERIFY(startSimulator(device, "127.0.0.24"));
    RawTftpPeer peer("127.0.0.24");
    // The name has two control bytes, \x9b and \x1b, that start terminal sequences. The literal is
    // split after \x9b because the 1 would otherwise be read as another hex digit.
    const QByteArray name = "bank\x9b"
                            "1J\x1b[2J" +
                            QByteArray(60000, 'n');
    QVERIFY(peer.send(requestOf(2, name + QByteArray("\0octet\0", 7))));
    // The reply shows that the request was handled before the simulator is told to stop.
    QVERIFY(!peer.receive(3000).isEmpty());
    device.process.terminate();
    QVERIFY(device.process.waitForFinished(5000));
    const QByteArray log = device.process.readAll();
    QByteArray line;
    for (const QByteArray& logged : log.split('\n'))
        if (logged.contains(" put "))
            line = logged;
    // Each control byte becomes one question mark and the printable rest of the sequence stays.
    QVERIFY2(line.contains("put bank?1J?[2Jnnn"), line.constData());
    QVERIFY2(line.contains("n...: refused"), line.constData());
    QVERIFY2(line.size() < 200, line.constData());
}

namespace {

// A named pipe whose reader (this test) reads nothing, full before anyone else writes to it.
class UnreadPipe {
public:
    explicit UnreadPipe(const QString& path) : path_(path) {
        if (::mkfifo(QFile::encodeName(path).constData(), 0600) != 0)
            return;
        // Not inherited: a simulator holding the read end itself could never see its reader go.
        reader_ = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        const int filler = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
        if (filler < 0)
            return;
        const QByteArray chunk(4096, 'f');
        while (::write(filler, chunk.constData(), static_cast<size_t>(chunk.size())) > 0) {
        }
        ::close(filler);
        full_ = reader_ >= 0;
    }
    ~UnreadPipe() {
        if (reader_ >= 0)
            ::close(reader_);
        QFile::remove(path_);
    }
    UnreadPipe(const UnreadPipe&) = delete;
    UnreadPipe& operator=(const UnreadPipe&) = delete;
    bool full() const { return full_; }

private:
    QString path_;
    int reader_ = -1;
    bool full_ = false;
};

// The simulator at `address` with its standard output on `pipe`, once it answers.
bool startWritingInto(Server& device, const QString& pipe, const QString& address) {
    device.process.setStandardOutputFile(pipe);
    device.process.start(QStringLiteral(VELMARIX_SIM),
                         {"--listen", address + ":2007", "--dir", device.folder.path()});
    if (!device.process.waitForStarted(3000))
        return false;
    RawTftpPeer knocker(address);
    for (int i = 0; i < 100; ++i) {
        knocker.send(requestOf(2, QByteArray("x\0octet\0", 8)));
        if (!knocker.receive(50).isEmpty())
            return true;
    }
    return false;
}

} // namespace

// Standard output is a pipe nobody reads: long requests fill it, and a transfer still runs
// and SIGTERM still ends the simulator at once.
void TestSimulatorProtocol::aLogNobodyReadsHoldsUpNothing() {
    Server device;
    const QString path = device.folder.path() + "/../log-" + QString::number(::getpid());
    const UnreadPipe pipe(path);
    QVERIFY(pipe.full());
    QVERIFY(startWritingInto(device, path, "127.0.0.25"));
    const QByteArray image = validImage(12);
    writeFile(device.folder.path() + "/bank.bin", image);
    for (int i = 0; i < 60; ++i) {
        RawTftpPeer peer("127.0.0.25");
        QVERIFY(peer.send(requestOf(2, QByteArray(65000, 'L') + QByteArray("\0octet\0", 7))));
        QVERIFY(!peer.receive(3000).isEmpty());
    }
    RawTftpPeer reader2("127.0.0.25");
    QVERIFY(reader2.send(QByteArray("\0\1bank.bin\0octet\0", 17)));
    const QByteArray first = reader2.receive(3000);
    QCOMPARE(first.left(4), QByteArray("\0\3\0\1", 4));
    QCOMPARE(readRest(reader2, first, 512), image);

    QElapsedTimer ending;
    ending.start();
    ::kill(static_cast<pid_t>(device.process.processId()), SIGTERM);
    QVERIFY(device.process.waitForFinished(3000));
    QVERIFY(ending.elapsed() < 3000);
}

// A log nobody reads costs its last lines, not the ending: SIGTERM ends the simulator within
// its half a second (0.9 s here, for a loaded machine; the log held it up over a second).
void TestSimulatorProtocol::aLogNobodyReadsCostsNoTimeAtTheEnd() {
    Server device;
    const QString path = device.folder.path() + "/../end-" + QString::number(::getpid());
    const UnreadPipe pipe(path);
    QVERIFY(pipe.full());
    QVERIFY(startWritingInto(device, path, "127.0.153.20"));
    QElapsedTimer ending;
    ending.start();
    ::kill(static_cast<pid_t>(device.process.processId()), SIGTERM);
    QVERIFY(device.process.waitForFinished(3000));
    QVERIFY2(ending.elapsed() < 900, qPrintable(QString::number(ending.elapsed())));
}

namespace {

tftp::Endpoint endpointAt(const char* address, std::uint16_t port) {
    return {*dottedDecimalAddress(QString::fromLatin1(address)), port};
}

// The block number of a DATA packet, or -1 for anything else.
int dataBlock(const QByteArray& packet) {
    if (packet.size() < 4 || packet[1] != 3)
        return -1;
    return (static_cast<unsigned char>(packet[2]) << 8) | static_cast<unsigned char>(packet[3]);
}

QByteArray ackOf(int block) {
    return QByteArray("\0\4", 2) + char(block >> 8) + char(block & 0xFF);
}

} // namespace

// A client (or a network) that sends every ACK twice gets each block exactly once: a server
// answering the repeated ACK with the next block again would send every block twice from there
// on. Every packet that arrives is counted, repeats included.
void TestSimulatorProtocol::everyAckTwiceGetsEachBlockOnce() {
    Server device;
    QVERIFY(startSimulator(device, "127.0.0.34"));
    const QByteArray firmware = firmwareBytes(512 * 10 + 100);
    writeFile(device.folder.path() + "/sim40853.sim", firmware);
    RawTftpPeer peer("127.0.0.34");
    QVERIFY(peer.send(QByteArray("\0\1sim40853.sim\0octet\0", 21)));
    QList<int> blocks;
    QByteArray received;
    for (QByteArray packet = peer.receive(3000); !packet.isEmpty(); packet = peer.receive(600)) {
        blocks.append(dataBlock(packet));
        received += packet.mid(4);
        QVERIFY(peer.send(ackOf(dataBlock(packet))));
        QVERIFY(peer.send(ackOf(dataBlock(packet))));
    }
    QCOMPARE(blocks, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    QCOMPARE(received, firmware);
}

void TestSimulatorProtocol::aDatagramLongerThanTheBlockIsRefused_data() {
    QTest::addColumn<int>("blockSize");
    QTest::newRow("one byte over 512") << 512;
    // 65 469 bytes: one more than the largest packet, which a reader of that size would cut to
    // a whole block without noticing.
    QTest::newRow("one byte over the largest block") << 65464;
}

// A DATA packet one byte longer than the agreed block is refused with error 4 and nothing is
// stored; the block after it is never acknowledged.
void TestSimulatorProtocol::aDatagramLongerThanTheBlockIsRefused() {
    QFETCH(int, blockSize);
    Server device;
    QVERIFY(startSimulator(device, "127.0.0.35"));
    RawTftpPeer peer("127.0.0.35");
    const QByteArray size = QByteArray::number(blockSize);
    QVERIFY(peer.send(requestOf(2, QByteArray("sim40853.sim\0octet\0blksize\0", 27) + size +
                                       QByteArray("\0", 1))));
    const QByteArray agreed = peer.receive(3000);
    QCOMPARE(agreed, QByteArray("\0\6blksize\0", 10) + size + QByteArray("\0", 1));
    QVERIFY(peer.send(QByteArray("\0\3\0\1", 4) + firmwareBytes(blockSize + 1)));
    const QByteArray answer = peer.receive(3000);
    QCOMPARE(answer.left(4), QByteArray("\0\5\0\4", 4));
    QVERIFY(peer.send(QByteArray("\0\3\0\2", 4) + QByteArray(10, 'z')));
    QCOMPARE(peer.receive(500), QByteArray());
    QVERIFY(!QFileInfo::exists(device.folder.path() + "/sim40853.sim"));
}

// Into a running transfer, a stranger's fifty ACKs get a few "Unknown transfer ID" answers, not
// fifty, and its fifty datagrams that are no TFTP packets get none; on the well-known port the
// same. The transfer goes on to the last byte.
void TestSimulatorProtocol::strangersGetFewAnswersAndNonTftpNone() {
    ReadUnderWay read("127.0.0.36", 16);
    QVERIFY(read.begun);
    auto& [device, peer, image, first, begun] = read;
    RawTftpPeer stranger("127.0.0.36", "127.0.0.37");
    const auto answersTo = [&](const QByteArray& packet, bool intoTheTransfer) {
        for (int i = 0; i < 50; ++i)
            intoTheTransfer ? stranger.sendInto(peer, packet) : stranger.send(packet);
        int answers = 0;
        while (!stranger.receive(300).isEmpty())
            ++answers;
        return answers;
    };
    const int toAcks = answersTo(ackOf(1), true);
    QVERIFY2(toAcks >= 1 && toAcks <= 6, qPrintable(QString::number(toAcks)));
    QCOMPARE(answersTo(QByteArray("\0\4\0", 3), true), 0);
    QCOMPARE(answersTo(QByteArray("\0\11abcd", 6), false), 0);
    QTest::qWait(1000); // the stranger's budget fills again
    const int onTheListener = answersTo(ackOf(1), false);
    QVERIFY2(onTheListener >= 1 && onTheListener <= 6, qPrintable(QString::number(onTheListener)));
    QCOMPARE(readRest(peer, first, 512), image);
}

// On every address, each transfer answers from the address the request went to, so our client
// (which takes answers only from the address it asked) sends and reads back.
void TestSimulatorProtocol::aWildcardListenerAnswersFromTheAddressAsked() {
    Server device;
    device.process.start(QStringLiteral(VELMARIX_SIM),
                         {"--listen", "0.0.0.0:0", "--dir", device.folder.path()});
    QVERIFY(device.process.waitForReadyRead(5000));
    const QByteArray line = device.process.readLine();
    QVERIFY2(line.startsWith("kt40853-sim listening on 0.0.0.0:"), line.constData());
    const int port = line.mid(33).split(',').front().toInt();
    QVERIFY2(port > 0, line.constData());
    const tftp::TftpClient client(endpointAt("127.0.0.38", static_cast<std::uint16_t>(port)));
    const QByteArray image = validImage(17);
    const Status sent = client.put("bank.bin", image, {});
    QVERIFY2(sent.ok(), qPrintable(sent.error()));
    const Result<QByteArray> back = client.get("bank.bin", 4096, {});
    QVERIFY2(back.ok(), qPrintable(back.error()));
    QCOMPARE(back.value(), image);
}

// The log's reader goes away: the next lines fail to be written (EPIPE), and the simulator
// goes on serving instead of dying of SIGPIPE.
void TestSimulatorProtocol::aLogReaderThatGoesAwayCostsOnlyLines() {
    Server device;
    const QString fifo = device.folder.path() + "/../pipe-" + QString::number(::getpid());
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Not inherited: a simulator holding the read end itself could never see its reader go.
    const int reader =
        ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    QVERIFY(reader >= 0);
    device.process.setStandardOutputFile(fifo);
    device.process.start(QStringLiteral(VELMARIX_SIM),
                         {"--listen", "127.0.0.39:2007", "--dir", device.folder.path()});
    QVERIFY(device.process.waitForStarted(3000));
    RawTftpPeer knocker("127.0.0.39");
    bool up = false;
    for (int i = 0; i < 100 && !up; ++i) {
        knocker.send(requestOf(1, QByteArray("bank.bin\0octet\0", 15)));
        up = !knocker.receive(50).isEmpty();
    }
    QVERIFY(up);
    ::close(reader);
    QFile::remove(fifo);
    for (int i = 0; i < 3; ++i) {
        RawTftpPeer peer("127.0.0.39");
        QVERIFY(peer.send(requestOf(1, QByteArray("bank.bin\0octet\0", 15))));
        QCOMPARE(peer.receive(3000).left(4), QByteArray("\0\5\0\1", 4));
    }
    QTest::qWait(300);
    QCOMPARE(device.process.state(), QProcess::Running);
}

// A client that asks converter .1 to take an upload and then sends nothing keeps that
// converter busy, and only that one: converter .2 takes an update and reads it back. SIGTERM
// then ends the simulator while the half-finished upload still waits.
void TestSimulatorProtocol::oneClientCannotMakeOtherConvertersBusy() {
    Server plant;
    plant.process.setProcessChannelMode(QProcess::MergedChannels);
    plant.process.start(QStringLiteral(VELMARIX_SIM),
                        {"--fleet", "127.0.12.1-127.0.12.2", "--dir", plant.folder.path()});
    QVERIFY(plant.process.waitForReadyRead(5000));
    QVERIFY(plant.process.readLine().startsWith("kt40853-sim listening"));
    RawTftpPeer stalling("127.0.12.1");
    QVERIFY(stalling.send(requestOf(2, QByteArray("bank.bin\0octet\0", 15))));
    QCOMPARE(stalling.receive(3000), QByteArray("\0\4\0\0", 4));
    RawTftpPeer second("127.0.12.1");
    QVERIFY(second.send(requestOf(2, QByteArray("bank.bin\0octet\0", 15))));
    const QByteArray busy = second.receive(3000);
    QCOMPARE(busy.left(4), QByteArray("\0\5\0\0", 4));
    QVERIFY2(busy.contains("busy"), busy.constData());

    const tftp::TftpClient client(endpointAt("127.0.12.2", 2007));
    const QByteArray image = validImage(18);
    const Status sent = client.put("bank.bin", image, {});
    QVERIFY2(sent.ok(), qPrintable(sent.error()));
    const Result<QByteArray> back = client.get("bank.bin", 4096, {});
    QVERIFY2(back.ok(), qPrintable(back.error()));
    QCOMPARE(back.value(), image);

    ::kill(static_cast<pid_t>(plant.process.processId()), SIGTERM);
    QVERIFY(plant.process.waitForFinished(3000));
    const QByteArray log = plant.process.readAll();
    QVERIFY2(log.contains("127.0.12.1:2007 127.0.0.1:") && log.contains("not started: another "
                                                                        "transfer is running here"),
             log.constData());
}

// Read requests that are never acknowledged, one at each of 129 converters of a plant of 130,
// fill every transfer the process may run; an update of the last converter still goes through:
// it takes the place of the transfer that has waited longest for a first answer.
void TestSimulatorProtocol::requestsThatNeverAnswerLeaveRoomForAnUpdate() {
    Server plant;
    plant.process.setProcessChannelMode(QProcess::MergedChannels);
    plant.process.start(QStringLiteral(VELMARIX_SIM),
                        {"--fleet", "127.0.72.1-127.0.72.130", "--dir", plant.folder.path()});
    QVERIFY(plant.process.waitForReadyRead(5000));
    QVERIFY(plant.process.readLine().startsWith("kt40853-sim listening"));
    for (int i = 1; i <= 129; ++i)
        writeFile(plant.folder.path() + QStringLiteral("/127.0.72.%1/bank.bin").arg(i),
                  validImage(i));
    std::vector<std::unique_ptr<RawTftpPeer>> silent;
    for (int i = 1; i <= 129; ++i) {
        silent.push_back(std::make_unique<RawTftpPeer>(QStringLiteral("127.0.72.%1").arg(i)));
        QVERIFY(silent.back()->send(requestOf(1, QByteArray("bank.bin\0octet\0", 15))));
    }
    // Every one of them was answered (a first block, or busy for the last), and none answers.
    for (const auto& peer : silent)
        QVERIFY(!peer->receive(3000).isEmpty());

    const tftp::TftpClient client(endpointAt("127.0.72.130", 2007));
    const QByteArray image = validImage(130);
    const Status sent = client.put("bank.bin", image, {});
    QVERIFY2(sent.ok(), qPrintable(sent.error()));
    QCOMPARE(readFile(plant.folder.path() + "/127.0.72.130/bank.bin"), image);

    ::kill(static_cast<pid_t>(plant.process.processId()), SIGTERM);
    QVERIFY(plant.process.waitForFinished(3000));
    const QByteArray log = plant.process.readAll();
    QVERIFY2(log.contains("never answered; its place went to a new request"), log.constData());
}

// A converter's folder that is a link would put its files elsewhere: the plant does not start,
// naming it, and nothing is written where it leads.
void TestSimulatorProtocol::aLinkWhereAConvertersFolderGoesIsRefused() {
    QTemporaryDir root;
    QTemporaryDir elsewhere;
    QVERIFY(QFile::link(elsewhere.path(), root.path() + "/127.0.12.5"));
    const Finished run =
        runToEnd(QStringLiteral(VELMARIX_SIM),
                 {"--fleet", "127.0.12.4-127.0.12.6", "--dir", root.path()}, 10000);
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.output.contains("127.0.12.5") && run.output.contains("symbolic link"),
             run.output.constData());
    QVERIFY(QDir(elsewhere.path()).isEmpty());
}

// With room for 700 open files a plant of 300 cannot have a socket for each converter and its
// transfers: it is refused at start with the number it could play.
void TestSimulatorProtocol::aPlantBeyondTheDescriptorLimitIsRefused() {
    const QString prlimit = QStandardPaths::findExecutable("prlimit");
    if (prlimit.isEmpty())
        QSKIP("prlimit is missing (package util-linux)");
    QTemporaryDir root;
    const Finished run = runToEnd(prlimit,
                                  {"--nofile=700:700", QStringLiteral(VELMARIX_SIM), "--fleet",
                                   "127.0.13.1-127.0.14.44", "--dir", root.path()},
                                  10000);
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.output.contains("at most 62 converters") && run.output.contains("700"),
             run.output.constData());
}

// 8-byte blocks: a file of 66 000 blocks numbers them past 65 535 and on from 0, out and back,
// and both ends count the same way.
void TestSimulatorProtocol::blockNumbersWrapPast65535() {
    Server device;
    QVERIFY(startSimulator(device, "127.0.0.46"));
    tftp::ClientLimits tiny;
    tiny.blockSize = 8;
    const tftp::TftpClient client(endpointAt("127.0.0.46", 2007), tiny);
    const QByteArray firmware = firmwareBytes(66000 * 8 + 3);
    const Status sent = client.put("sim40853.sim", firmware, {});
    QVERIFY2(sent.ok(), qPrintable(sent.error()));
    QCOMPARE(readFile(device.folder.path() + "/sim40853.sim"), firmware);
    const Result<QByteArray> back = client.get("sim40853.sim", firmware.size() + 1, {});
    QVERIFY2(back.ok(), qPrintable(back.error()));
    QCOMPARE(back.value(), firmware);
}

// Strangers flood the port of an upload that has just finished, which the simulator keeps for
// a repeated last block: the next upload still finishes, and SIGTERM still ends the simulator
// while the flood goes on.
void TestSimulatorProtocol::aFloodAtAKeptPortHoldsUpNothing() {
    Server device;
    QVERIFY(startSimulator(device, "127.0.0.47"));
    const auto upload = [](RawTftpPeer& peer, const QByteArray& bytes) {
        if (!peer.send(requestOf(2, QByteArray("sim40853.sim\0octet\0", 19))) ||
            peer.receive(3000) != ackOf(0) || !peer.send(QByteArray("\0\3\0\1", 4) + bytes))
            return false;
        return peer.receive(3000) == ackOf(1);
    };
    RawTftpPeer first("127.0.0.47");
    QVERIFY(upload(first, "first"));
    std::atomic<bool> flooding = true;
    std::vector<std::jthread> flood;
    for (const char* from : {"127.0.0.48", "127.0.0.49", "127.0.0.50", "127.0.0.51", "127.0.0.52",
                             "127.0.0.53", "127.0.0.54", "127.0.0.55"})
        flood.emplace_back([&first, &flooding, from] {
            RawTftpPeer stranger("127.0.0.47", from);
            const QByteArray junk("\0\3\0\7junk", 8);
            while (flooding)
                stranger.sendInto(first, junk);
        });
    QTest::qWait(300);
    RawTftpPeer second("127.0.0.47");
    QVERIFY(upload(second, "second"));
    QTest::qWait(300); // the second transfer hands its socket to the keeper meanwhile
    // The flood goes on until the wait is over: a simulator that waited for it never ends here.
    device.process.terminate();
    const bool ended = device.process.waitForFinished(5000);
    flooding = false;
    flood.clear();
    QVERIFY2(ended, "the simulator did not end while the flood went on");
    QCOMPARE(readFile(device.folder.path() + "/sim40853.sim"), QByteArray("second"));
}

QTEST_GUILESS_MAIN(TestSimulatorProtocol)
#include "tst_simulator_protocol.moc"
