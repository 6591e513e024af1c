// What each way a Winsock receive can fail means to the transfer. Wine never reports a closed
// port (it lets the wait run out), so the refusal Windows gives is played here by its error.

#include "tftp/WinsockReceive.h"

#include <QTest>

#include <winsock2.h>

using namespace velmarix::tftp;

Q_DECLARE_METATYPE(std::optional<Endpoint>)

class TestWinsockReceive : public QObject {
    Q_OBJECT
private slots:
    void meaning_data();
    void meaning();
};

void TestWinsockReceive::meaning_data() {
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("reportUnreachable");
    QTest::addColumn<bool>("keptAsTooLong");
    QTest::addColumn<std::optional<Endpoint>>("unreachable");
    const Endpoint peer{0x7f000079, 2007};
    QTest::newRow("closed port, asked to hear of it")
        << int(WSAECONNRESET) << true << false << std::optional<Endpoint>(peer);
    // A server's listener must not take a client's ICMP for a failure of its own.
    QTest::newRow("closed port, not asked")
        << int(WSAECONNRESET) << false << false << std::optional<Endpoint>();
    QTest::newRow("time-out") << int(WSAETIMEDOUT) << true << false << std::optional<Endpoint>();
    QTest::newRow("interrupted") << int(WSAEINTR) << true << false << std::optional<Endpoint>();
    QTest::newRow("time to live ran out")
        << int(WSAENETRESET) << true << false << std::optional<Endpoint>();
    QTest::newRow("datagram longer than the buffer")
        << int(WSAEMSGSIZE) << true << true << std::optional<Endpoint>();
}

void TestWinsockReceive::meaning() {
    QFETCH(int, error);
    QFETCH(bool, reportUnreachable);
    QFETCH(bool, keptAsTooLong);
    QFETCH(std::optional<Endpoint>, unreachable);
    const std::optional<Received> meaning =
        receiveFailureMeaning(error, reportUnreachable, Endpoint{0x7f000079, 2007});
    QCOMPARE(!meaning.has_value(), keptAsTooLong);
    if (!meaning)
        return;
    QVERIFY(!meaning->datagram);
    QCOMPARE(meaning->unreachable, unreachable);
}

QTEST_GUILESS_MAIN(TestWinsockReceive)
#include "tst_winsock_receive.moc"
