// Which addresses are pinged at all, through a scripted pinger and resolver; then the system
// pinger for real, on loopback only.

#include "RequireEcho.h"
#include "ScriptedPinger.h"
#include "common/Ipv4Text.h"
#include "platform/Pinger.h"

#include <QTest>

using namespace velmarix;
using namespace std::chrono_literals;

// These cases check which typed addresses and names lead to an echo request, first with a scripted
// resolver and device, then over the system's own socket on loopback. Each data slot fills a table
// of rows, and the slot of the same name runs once per row, fetching the columns by name. The
// scripted cases record every name asked or request made, so a refusal is proved by silence as
// well as by the result. The cases on the real pinger skip themselves where this user may not send
// echo requests. PingResult is declared to the meta-type system because it is a column type in two
// of the tables.
Q_DECLARE_METATYPE(velmarix::PingResult)

class TestPinger : public QObject {
    Q_OBJECT
private slots:
    void resolving_data();
    void resolving();
    void refusedAddressSendsNothing_data();
    void refusedAddressSendsNothing();
    void echoFromLoopback();
    void sequence_data();
    void sequence();
};

void TestPinger::resolving_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("asked");    // whether the resolver saw the text
    QTest::addColumn<QString>("named"); // what the resolver answers; empty: nothing
    QTest::addColumn<bool>("accepted"); // the address typed, or else the one named

    QTest::newRow("four numbers") << "10.0.0.7" << false << "" << true;
    QTest::newRow("name") << "kt-1" << true << "10.0.0.8" << true;
    QTest::newRow("unknown name") << "kt-1" << true << "" << false;
    // Forms the system resolver would read as addresses never reach it.
    QTest::newRow("hexadecimal") << "0x7f.0.0.1" << false << "127.0.0.1" << false;
    // The resolver's answer is filled in although it must not be asked: if the text did reach it,
    // a good address would come back and both comparisons would fail.
    QTest::newRow("hexadecimal alone") << "0x7f000001" << false << "127.0.0.1" << false;
    QTest::newRow("two parts") << "127.1" << false << "127.0.0.1" << false;
    // Read as octal, 0300 is 192 and 0250 is 168, hence the address in the third column.
    QTest::newRow("octal-looking") << "0300.0250.0.1" << false << "192.168.0.1" << false;
    QTest::newRow("name, then a number") << "kt.1" << false << "10.0.0.8" << false;
    // No one converter has these, typed or named.
    QTest::newRow("multicast") << "224.0.0.1" << false << "" << false;
    QTest::newRow("multicast, last") << "239.255.255.255" << false << "" << false;
    QTest::newRow("limited broadcast") << "255.255.255.255" << false << "" << false;
    QTest::newRow("0.0.0.0") << "0.0.0.0" << false << "" << false;
    QTest::newRow("this network") << "0.0.0.1" << false << "" << false;
    // Here the resolver is rightly asked, but its answer must pass the same range check as a typed
    // address.
    QTest::newRow("name of a group") << "kt-group" << true << "239.1.2.3" << false;
    QTest::newRow("name of the broadcast") << "kt-all" << true << "255.255.255.255" << false;
    QTest::newRow("name of 0.0.0.0") << "kt-none" << true << "0.0.0.0" << false;
}

void TestPinger::resolving() {
    QFETCH(QString, text);
    QFETCH(bool, asked);
    QFETCH(QString, named);
    QFETCH(bool, accepted);
    // Keeps each name the resolver is given, so one asked twice would show as well as one asked
    // wrongly.
    QStringList seen;
    const auto resolve = [&](const QString& name) {
        seen << name;
        return dottedDecimalAddress(named);
    };
    const std::optional<std::uint32_t> resolved = platform::resolveIPv4(text, resolve);
    const QString expected = !accepted ? QString() : asked ? named : text;
    QCOMPARE(resolved ? dottedText(*resolved) : QString(), expected);
    QCOMPARE(seen, asked ? QStringList{text} : QStringList{});
}

void TestPinger::refusedAddressSendsNothing_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<PingResult>("result");
    QTest::addColumn<int>("requests");

    // This row is the control: its two requests show that the count works, so the zeros below mean
    // something.
    QTest::newRow("loopback is pinged") << "127.0.0.1" << PingResult::DeviceFound << 2;
    QTest::newRow("hexadecimal") << "0x7f.0.0.1" << PingResult::AddressError << 0;
    QTest::newRow("hexadecimal alone") << "0x7f000001" << PingResult::AddressError << 0;
    QTest::newRow("two parts") << "127.1" << PingResult::AddressError << 0;
    QTest::newRow("multicast") << "224.0.0.1" << PingResult::AddressError << 0;
    QTest::newRow("multicast, last") << "239.255.255.255" << PingResult::AddressError << 0;
    QTest::newRow("limited broadcast") << "255.255.255.255" << PingResult::AddressError << 0;
    QTest::newRow("0.0.0.0") << "0.0.0.0" << PingResult::AddressError << 0;
    QTest::newRow("this network") << "0.1.2.3" << PingResult::AddressError << 0;
}

void TestPinger::refusedAddressSendsNothing() {
    QFETCH(QString, address);
    // The one-letter script answers every request, so a refused address that was pinged after all
    // would come out as DeviceFound.
    const ScriptedDevice device("y");
    QTEST(platform::pingAddress(address, scriptedPingers(device), {}), "result");
    QTEST(device.requests(), "requests");
}

void TestPinger::echoFromLoopback() {
    // The skip returns from the function it stands in, so it has to be here in the test itself,
    // ahead of the first echo.
    REQUIRE_ECHO();
    const std::unique_ptr<platform::Pinger> pinger = platform::openSystemPinger();
    // The first octet is in the highest byte: 0x7F is 127, giving 127.0.0.1.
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
    // Passes only where the machine itself resolves localhost to an IPv4 address that answers.
    QTest::newRow("host name") << "localhost" << PingResult::DeviceFound;
    // Refused before anything is sent or asked of a name server.
    QTest::newRow("octet above 255") << "127.0.0.256" << PingResult::AddressError;
    QTest::newRow("empty edits") << "..." << PingResult::AddressError;
    QTest::newRow("blank inside") << "127.0.0 1.1" << PingResult::AddressError;
}

void TestPinger::sequence() {
    REQUIRE_ECHO();
    QFETCH(QString, address);
    // The function itself is passed, not an open pinger, so opening the socket is left to
    // pingAddress.
    const PingResult result = platform::pingAddress(address, platform::openSystemPinger, {});
    QTEST(result, "result");
}

QTEST_GUILESS_MAIN(TestPinger)
#include "tst_pinger.moc"
