// The packets both ends read: options taken once and only when well-formed, the option answer
// a client accepts, and error texts fit to show.

#include "tftp/DatagramFaults.h"
#include "tftp/TftpPacket.h"

#include <QTest>

using namespace velmarix::tftp;

// Feeds hand-built packets and option lists to the TFTP parsing functions and compares the results
// with table rows, then checks request building and the fault dice directly. Each table-driven
// slot runs once per row of its data slot. Options are judged two ways: in a request a bad or
// unknown one is passed over, while in a server's answer it refuses the whole answer. The slots
// share no state, so they can run in any order.
class TestTftpPacket : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs a slot with its rows by the _data suffix alone, so both must be renamed
    // together or QFETCH finds no data.
    void knownOptions_data();
    void knownOptions();
    void readOptionAnswer_data();
    void readOptionAnswer();
    void errorTexts_data();
    void errorTexts();
    void requestsRoundTrip();
    void faultsReplayForTheSameSeedAndEnds();
};

void TestTftpPacket::knownOptions_data() {
    QTest::addColumn<QList<Option>>("options");
    QTest::addColumn<int>("blockSize");       // -1: not taken
    QTest::addColumn<qint64>("transferSize"); // -1: not taken

    QTest::newRow("both") << QList<Option>{{"blksize", "1024"}, {"tsize", "2048"}} << 1024
                          << qint64(2048);
    QTest::newRow("block size twice: the first")
        << QList<Option>{{"blksize", "1024"}, {"blksize", "8192"}} << 1024 << qint64(-1);
    // The first blksize uses up the option even though its value is bad, so the valid 512 after it
    // is ignored.
    QTest::newRow("a bad first is not mended by a second")
        << QList<Option>{{"blksize", "x"}, {"blksize", "512"}} << -1 << qint64(-1);
    // This row and the next four hold something besides decimal digits. General number parsers
    // often accept a sign or leading blanks, so the rows pin down the stricter rule.
    QTest::newRow("negative size") << QList<Option>{{"tsize", "-1"}} << -1 << qint64(-1);
    QTest::newRow("plus sign") << QList<Option>{{"tsize", "+5"}} << -1 << qint64(-1);
    QTest::newRow("escape sequence")
        << QList<Option>{{"blksize", "\x1b[2J512"}} << -1 << qint64(-1);
    QTest::newRow("blanks") << QList<Option>{{"blksize", " 512"}} << -1 << qint64(-1);
    QTest::newRow("hexadecimal") << QList<Option>{{"blksize", "0x200"}} << -1 << qint64(-1);
    // The largest qint64 has 19 digits, so this value would overflow, while the 18 nines of the
    // next row still fit.
    QTest::newRow("20 digits") << QList<Option>{{"tsize", "99999999999999999999"}} << -1
                               << qint64(-1);
    QTest::newRow("18 digits") << QList<Option>{{"tsize", "999999999999999999"}} << -1
                               << qint64(999999999999999999);
    // Block sizes run from 8 to 65464 inclusive: 7 and 65465 are dropped, not clamped to the
    // nearest limit.
    QTest::newRow("block size below 8") << QList<Option>{{"blksize", "7"}} << -1 << qint64(-1);
    QTest::newRow("block size above 65464")
        << QList<Option>{{"blksize", "65465"}} << -1 << qint64(-1);
    QTest::newRow("block size limits")
        << QList<Option>{{"blksize", "65464"}} << 65464 << qint64(-1);
    QTest::newRow("unknown option") << QList<Option>{{"windowsize", "4"}} << -1 << qint64(-1);
}

void TestTftpPacket::knownOptions() {
    QFETCH(QList<Option>, options);
    // The qualification is needed: inside this slot the plain name finds the member function,
    // which hides the one in the namespace.
    const KnownOptions known = velmarix::tftp::knownOptions(options);
    // -1 can stand for "not taken" because no accepted block size or transfer size is negative.
    QTEST(known.blockSize.value_or(-1), "blockSize");
    QTEST(known.transferSize.value_or(-1), "transferSize");
}

void TestTftpPacket::readOptionAnswer_data() {
    QTest::addColumn<QByteArray>("packet");
    QTest::addColumn<int>("blockSize");
    QTest::addColumn<bool>("refused");

    // The opcode starts with a zero byte, so its length is given; otherwise the array would end up
    // empty.
    const auto answer = [](const QByteArray& fields) { return QByteArray("\0\6", 2) + fields; };
    // The literals are split because a digit after \0 would join the octal escape: \01024 would
    // start with \010. The length counts the zero bytes: 8 + 5 + 6 + 5 = 24.
    QTest::newRow("as asked") << answer(QByteArray("blksize\0"
                                                   "1024\0tsize\0"
                                                   "2048\0",
                                                   24))
                              << 1024 << false;
    QTest::newRow("smaller blocks") << answer(QByteArray("blksize\0"
                                                         "600\0",
                                                         12))
                                    << 600 << false;
    QTest::newRow("nothing agreed") << answer({}) << 512 << false;
    // 2048 exceeds the 1024 asked for, so the answer is refused and the block size stays at 512.
    QTest::newRow("larger blocks than asked") << answer(QByteArray("blksize\0"
                                                                   "2048\0",
                                                                   13))
                                              << 512 << true;
    QTest::newRow("an option never asked") << answer(QByteArray("windowsize\0"
                                                                "4\0",
                                                                13))
                                           << 512 << true;
    // Both sizes are within what was asked; the repetition alone refuses the answer, whereas a
    // request keeps its first value.
    QTest::newRow("block size twice") << answer(QByteArray("blksize\0"
                                                           "1024\0blksize\0"
                                                           "512\0",
                                                           25))
                                      << 512 << true;
    QTest::newRow("malformed size") << answer(QByteArray("tsize\0-1\0", 9)) << 512 << true;
    QTest::newRow("unterminated") << answer("blksize") << 512 << true;
    QTest::newRow("not an option answer") << QByteArray("\0\4\0\0", 4) << 512 << true;
}

void TestTftpPacket::readOptionAnswer() {
    QFETCH(QByteArray, packet);
    // 1024 is the block size asked for, which the rows' answers are measured against.
    const OptionAnswer answer = velmarix::tftp::readOptionAnswer(packet, 1024);
    QTEST(answer.blockSize, "blockSize");
    QTEST(!answer.refusal.isEmpty(), "refused");
}

void TestTftpPacket::errorTexts_data() {
    QTest::addColumn<QByteArray>("packet");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");

    QTest::newRow("plain") << QByteArray("\0\5\0\1file not found\0", 19) << 1 << "file not found";
    QTest::newRow("no text") << QByteArray("\0\5\0\3", 4) << 3 << "";
    QTest::newRow("unterminated") << QByteArray("\0\5\0\2no room", 11) << 2 << "no room";
    // The split keeps \x9b from swallowing the digits 31 as further hexadecimal. Each control byte
    // becomes one question mark and the printable rest stays.
    QTest::newRow("controls, C1 too") << QByteArray("\0\5\0\0\x1b[2Jgone\x9b"
                                                    "31m\0",
                                                    17)
                                      << 0 << "?[2Jgone?31m";
    QTest::newRow("a long text is cut")
        << QByteArray("\0\5\0\0", 4) + QByteArray(5000, 'x') << 0 << QString(200, u'x');
}

void TestTftpPacket::errorTexts() {
    QFETCH(QByteArray, packet);
    const std::optional<ErrorPacket> error = parseError(packet);
    // QVERIFY leaves the slot on failure, so the empty optional is not dereferenced below.
    QVERIFY(error);
    QTEST(int(error->code), "code");
    QTEST(error->message, "message");
}

void TestTftpPacket::requestsRoundTrip() {
    const QByteArray packet = request(WRQ, "bank.bin", {{"blksize", "1024"}, {"tsize", "2048"}});
    // 2 + 9 + 6 for opcode, name and mode, then 13 for blksize and 11 for tsize, make 41 bytes.
    QCOMPARE(packet, QByteArray("\0\2bank.bin\0octet\0blksize\0"
                                "1024\0tsize\0"
                                "2048\0",
                                41));
    const std::optional<Request> read = parseRequest(packet);
    QVERIFY(read);
    QCOMPARE(read->opcode, WRQ);
    QCOMPARE(read->fileName, QString("bank.bin"));
    QCOMPARE(read->options.size(), 2);
}

namespace {

// Which of 200 datagrams the dice lose.
QList<bool> lossesOf(const std::shared_ptr<DatagramFaults>& faults) {
    QList<bool> lost;
    for (int i = 0; i < 200; ++i)
        lost.append(faults->lose());
    return lost;
}

} // namespace

// The faults of a socket depend on the seed and the two ends it talks between only, never on
// what other transfers drew before it: a seed replays a failure.
void TestTftpPacket::faultsReplayForTheSameSeedAndEnds() {
    const FaultRates rates{0.3, 0, 7};
    const Endpoint device{0x7F00000A, 40001};
    const Endpoint client{0x7F000001, 50000};
    const QList<bool> first = lossesOf(DatagramFaults::between(rates, device, client));
    // Another transfer draws in between.
    lossesOf(DatagramFaults::between(rates, device, {0x7F000001, 50001}));
    // A fresh object starts the same sequence again, despite the draws made for the other client.
    QCOMPARE(lossesOf(DatagramFaults::between(rates, device, client)), first);
    QVERIFY(lossesOf(DatagramFaults::between(rates, device, {0x7F000001, 50001})) != first);
    QVERIFY(lossesOf(DatagramFaults::between({0.3, 0, 8}, device, client)) != first);
    // About 60 of 200 losses are expected at a rate of 0.3; the wide bounds catch dice that ignore
    // the rate, not small deviations.
    QVERIFY(first.count(true) > 20 && first.count(true) < 100);
}

QTEST_GUILESS_MAIN(TestTftpPacket)
#include "tst_tftp_packet.moc"
