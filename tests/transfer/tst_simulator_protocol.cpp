// The simulator's side of the protocol, datagram by datagram: options taken once and only when
// well-formed, stray datagrams that cost no try, links in its folder never followed, the port
// it was given, and a log nobody reads. Each case has a loopback address of its own.

#include "TransferFixtures.h"

#include "image/ConfigRecord.h"
#include "image/DeviceImage.h"

#include <QElapsedTimer>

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

} // namespace

// The second byte of a packet is the TFTP opcode: 1 read, 2 write, 3 data, 4 ACK, 5 error, 6
// option acknowledgement. The next two bytes are the block number in data and ACK, and the error
// code in an error.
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
    Server device;
    QVERIFY(startSimulator(device, "127.0.0.21"));
    const QByteArray image = validImage(8);
    writeFile(device.folder.path() + "/bank.bin", image);
    RawTftpPeer peer("127.0.0.21");
    QVERIFY(peer.send(QByteArray("\0\1bank.bin\0octet\0", 17)));
    const QByteArray first = peer.receive(3000);
    QCOMPARE(first.left(4), QByteArray("\0\3\0\1", 4));
    // An ACK has four bytes, so these are too short to be one even though the opcode fits.
    for (int i = 0; i < 10; ++i)
        QVERIFY(peer.send(QByteArray("\0\4\0", 3)));
    // Block 1 has not been acknowledged yet, so the reading goes on from it; 512 is the TFTP block
    // size when none was agreed.
    QCOMPARE(readRest(peer, first, 512), image);
}

void TestSimulatorProtocol::strangersAndRepeatsLeaveTheTransferAlone_data() {
    QTest::addColumn<QString>("strangerAddress"); // empty: the client itself repeats
    QTest::newRow("another address") << "127.0.0.28";
    QTest::newRow("another port") << "127.0.0.1";
    QTest::newRow("a repeated ACK") << "";
}

// An ACK from a stranger gets "Unknown transfer ID" and moves nothing; a repeated ACK is
// passed over; the client's transfer goes on to the last byte.
void TestSimulatorProtocol::strangersAndRepeatsLeaveTheTransferAlone() {
    QFETCH(QString, strangerAddress);
    Server device;
    QVERIFY(startSimulator(device, "127.0.0.27"));
    const QByteArray image = validImage(14);
    writeFile(device.folder.path() + "/bank.bin", image);
    RawTftpPeer peer("127.0.0.27");
    QVERIFY(peer.send(QByteArray("\0\1bank.bin\0octet\0", 17)));
    QByteArray first = peer.receive(3000);
    QCOMPARE(first.left(4), QByteArray("\0\3\0\1", 4));
    if (strangerAddress.isEmpty()) {
        // The first ACK releases block 2. The second names a block that is already done and must
        // not move the transfer on by another one.
        QVERIFY(peer.send(QByteArray("\0\4\0\1", 4)));
        QVERIFY(peer.send(QByteArray("\0\4\0\1", 4)));
        const QByteArray second = peer.receive(3000);
        QCOMPARE(second.left(4), QByteArray("\0\3\0\2", 4));
        // Block 1 is added by hand without its four header bytes, since readRest begins with the
        // packet it is given.
        QCOMPARE(first.mid(4) + readRest(peer, second, 512), image);
        return;
    }
    RawTftpPeer stranger("127.0.0.27", strangerAddress);
    // The ACK names exactly the block that is waiting, so nothing but its sender tells it from the
    // client's own.
    QVERIFY(stranger.sendInto(peer, QByteArray("\0\4\0\1", 4)));
    QCOMPARE(stranger.receive(3000).left(4), QByteArray("\0\5\0\5", 4));
    // The client has acknowledged nothing so far. Had the stranger's ACK counted, the image would
    // not come out complete from block 1 on.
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

// Standard output is a pipe nobody reads: long requests fill it, and a transfer still runs
// and SIGTERM still ends the simulator at once.
void TestSimulatorProtocol::aLogNobodyReadsHoldsUpNothing() {
    Server device;
    // The process number keeps test runs at the same time apart, as the FIFO lies beside the
    // temporary folder and not in it.
    const QString fifo = device.folder.path() + "/../log-" + QString::number(::getpid());
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The reader comes first: a non-blocking open for writing fails while no reader exists. It
    // stays open to the end, because writing to a pipe without readers would raise SIGPIPE in the
    // simulator.
    const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
    QVERIFY(reader >= 0);
    // Full before the simulator writes its first line.
    const int filler = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
    QVERIFY(filler >= 0);
    const QByteArray chunk(4096, 'f');
    // Ends at the first write that would have to wait, that is, when the pipe has no room for
    // another chunk.
    while (::write(filler, chunk.constData(), static_cast<size_t>(chunk.size())) > 0) {
    }
    ::close(filler);
    device.process.setStandardOutputFile(fifo);
    // The simulator's first line cannot be awaited as in the other tests, since it goes into the
    // full pipe.
    device.process.start(QStringLiteral(VELMARIX_SIM),
                         {"--listen", "127.0.0.25:2007", "--dir", device.folder.path()});
    QVERIFY(device.process.waitForStarted(3000));
    const QByteArray image = validImage(12);
    writeFile(device.folder.path() + "/bank.bin", image);

    RawTftpPeer knocker("127.0.0.25");
    bool up = false;
    // Asks until something answers, at most 100 times 50 ms, which is about 5 seconds. Any reply
    // will do, a refusal included.
    for (int i = 0; i < 100 && !up; ++i) {
        knocker.send(requestOf(2, QByteArray("x\0octet\0", 8)));
        up = !knocker.receive(50).isEmpty();
    }
    QVERIFY(up);
    for (int i = 0; i < 60; ++i) {
        RawTftpPeer peer("127.0.0.25");
        // With opcode and mode the request has 65009 bytes, which still fits into one UDP
        // datagram.
        QVERIFY(peer.send(requestOf(2, QByteArray(65000, 'L') + QByteArray("\0octet\0", 7))));
        QVERIFY(!peer.receive(3000).isEmpty());
    }
    RawTftpPeer reader2("127.0.0.25");
    QVERIFY(reader2.send(QByteArray("\0\1bank.bin\0octet\0", 17)));
    const QByteArray first = reader2.receive(3000);
    QCOMPARE(first.left(4), QByteArray("\0\3\0\1", 4));
    // The transfer has to run to its last byte while the log is still blocked.
    QCOMPARE(readRest(reader2, first, 512), image);

    QElapsedTimer ending;
    ending.start();
    ::kill(static_cast<pid_t>(device.process.processId()), SIGTERM);
    // A simulator stuck in a write to its log would not end within this time.
    QVERIFY(device.process.waitForFinished(3000));
    QVERIFY(ending.elapsed() < 3000);
    ::close(reader);
    // The FIFO is outside the temporary folder and would not be removed with it.
    QFile::remove(fifo);
}

QTEST_GUILESS_MAIN(TestSimulatorProtocol)
#include "tst_simulator_protocol.moc"
