// The system pinger for real, on loopback only.

#include "platform/Pinger.h"

#include <QTest>

using namespace velmarix;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(velmarix::PingResult)

class TestPinger : public QObject {
    Q_OBJECT
private slots:
    void init();
    void echoFromLoopback();
    void sequence_data();
    void sequence();
};

void TestPinger::init() {
    if (!platform::openSystemPinger())
        QSKIP("this system gives us no ICMP socket (neither unprivileged nor raw)");
}

void TestPinger::echoFromLoopback() {
    const std::unique_ptr<platform::Pinger> pinger = platform::openSystemPinger();
    const std::uint32_t loopback = 0x7F000001;
    // Several requests in a row on one socket, each matched to its own reply.
    for (std::uint16_t n = 0; n < 5; ++n)
        QCOMPARE(pinger->echo(loopback, "127.0.0.1", n, 400ms), EchoOutcome::Answered);
    // A large request as the dialog's client would send.
    QCOMPARE(pinger->echo(loopback, QByteArray(1024, 'k'), 5, 400ms), EchoOutcome::Answered);
}

void TestPinger::sequence_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<PingResult>("result");

    QTest::newRow("loopback") << "127.0.0.1" << PingResult::DeviceFound;
    QTest::newRow("as typed in the edits") << "127. 0.000.1" << PingResult::DeviceFound;
    QTest::newRow("another loopback address") << "127.0.0.2" << PingResult::DeviceFound;
    QTest::newRow("host name") << "localhost" << PingResult::DeviceFound;
    // Refused before anything is sent or asked of a name server.
    QTest::newRow("octet above 255") << "127.0.0.256" << PingResult::AddressError;
    QTest::newRow("empty edits") << "..." << PingResult::AddressError;
    QTest::newRow("blank inside") << "127.0.0 1.1" << PingResult::AddressError;
}

void TestPinger::sequence() {
    QFETCH(QString, address);
    const PingResult result = platform::pingAddress(address, platform::openSystemPinger, {});
    QTEST(result, "result");
}

QTEST_GUILESS_MAIN(TestPinger)
#include "tst_pinger.moc"
