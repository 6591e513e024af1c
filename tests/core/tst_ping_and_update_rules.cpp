// The rules of finding the converter and of the updater's parameters, without any network.

#include "ScriptedDevice.h"
#include "UpdaterArgumentRefusals.h"

#include "devicelink/PingAddress.h"
#include "devicelink/PingSequence.h"
#include "devicelink/UpdaterArguments.h"
#include "image/ConfigRecord.h"
#include "image/DeviceImage.h"

#include <QTest>

using namespace velmarix;
using namespace std::chrono_literals;

// Lets a PingResult be stored in a QVariant, which the result column needs. The macro has to stand
// at global scope, hence the full name.
Q_DECLARE_METATYPE(velmarix::PingResult)

class TestPingAndUpdateRules : public QObject {
    Q_OBJECT
private slots:
    void pingSequence_data();
    void pingSequence();
    void stopEndsTheSequence();
    void dottedDecimalAddress_data();
    void dottedDecimalAddress();
    void hostNamesWorthAsking_data();
    void hostNamesWorthAsking();
    void oneConverterAddresses_data();
    void oneConverterAddresses();
    void updaterArguments_data();
    void updaterArguments();
    void updaterArgumentsRoundTrip();
    void imageCheck_data();
    void imageCheck();
};

// In a script, y is an answered request, n a silent one and x a failure of the system; the last
// letter also stands for all further requests. An answer costs 3 ms and a silence 400 ms, so nnyny
// ends after 3 * 400 + 2 * 3 = 1206 ms. The second answer ends the sequence as found; failing
// that, the time limit ends it and the last request decides, as in yn, which takes 3 + 25 * 400 =
// 10003 ms.
void TestPingAndUpdateRules::pingSequence_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<PingResult>("result");
    QTest::addColumn<int>("requests");
    QTest::addColumn<int>("elapsedMs");

    // A device that answers: two requests, at once.
    QTest::newRow("answers") << "y" << PingResult::DeviceFound << 2 << 6;
    // A silent address: 400 ms per request until more than 10 s have passed (26 requests end
    // at 10.4 s, the first time past the limit).
    QTest::newRow("silent") << "n" << PingResult::DeviceNotFound << 26 << 10400;
    // Answers to some requests only: ends at the second answer.
    QTest::newRow("second answer ends it") << "nnyny" << PingResult::DeviceFound << 5 << 1206;
    // One answer, then silence: the result is that of the last request.
    QTest::newRow("last request decides") << "yn" << PingResult::DeviceNotFound << 26 << 10003;
    // An answer to the very last request within the time counts.
    QTest::newRow("answer at the end")
        << QString(25, u'n') + "y" << PingResult::DeviceFound << 26 << 10003;
    // A count is kept across the sequence, not reset between requests.
    QTest::newRow("answers far apart")
        << "y" + QString(10, u'n') + "y" << PingResult::DeviceFound << 12 << 4006;
    // A failure ends the sequence at once, without another try, and adds no time: nnx takes three
    // requests and 2 * 400 = 800 ms.
    QTest::newRow("system fails") << "x" << PingResult::AddressError << 1 << 0;
    QTest::newRow("system fails later") << "nnx" << PingResult::AddressError << 3 << 800;
}

void TestPingAndUpdateRules::pingSequence() {
    QFETCH(QString, script);
    const ScriptedDevice device(script);
    const PingResult result = runPingSequence(device.onClock(), PingLimits{});
    QTEST(result, "result");
    QTEST(device.requests(), "requests");
    QTEST(static_cast<int>(device.clock().count()), "elapsedMs");
    // One request after another, each with its own number.
    const QList<int> numbers = device.sequenceNumbers();
    for (int i = 0; i < numbers.size(); ++i)
        QCOMPARE(numbers[i], i);
}

void TestPingAndUpdateRules::stopEndsTheSequence() {
    const ScriptedDevice device("n");
    PingSequenceTools tools = device.onClock();
    // True only while exactly three requests have been made, so the sequence has to ask after the
    // third and before a fourth. The result must be Stopped, although the device is merely silent
    // and time is left.
    tools.stopRequested = [&device] { return device.requests() == 3; };
    QCOMPARE(runPingSequence(tools, PingLimits{}), PingResult::Stopped);
    QCOMPARE(device.requests(), 3);
    QCOMPARE(resultText(PingResult::DeviceFound), text::DeviceFound);
    QCOMPARE(resultText(PingResult::DeviceNotFound), text::DeviceNotFound);
    QCOMPARE(resultText(PingResult::AddressError), text::CheckIpAddress);
}

void TestPingAndUpdateRules::dottedDecimalAddress_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("address"); // empty: not a dotted-decimal address

    QTest::newRow("plain") << "10.0.0.7"
                           << "10.0.0.7";
    QTest::newRow("blanks around the numbers") << " 192 . 168.1 .20 "
                                               << "192.168.1.20";
    // Some parsers, such as inet_aton, read a leading zero as octal, which would turn 010 into 8;
    // here it stays 10.
    QTest::newRow("leading zeros are decimal") << "010.008.000.001"
                                               << "10.8.0.1";
    QTest::newRow("limits") << "0.0.0.0"
                            << "0.0.0.0";
    QTest::newRow("255") << "255.255.255.255"
                         << "255.255.255.255";
    QTest::newRow("256") << "1.2.3.256"
                         << "";
    QTest::newRow("five parts") << "1.2.3.4.5"
                                << "";
    QTest::newRow("three parts") << "1.2.3"
                                 << "";
    QTest::newRow("empty part") << "1..3.4"
                                << "";
    QTest::newRow("sign") << "+1.2.3.4"
                          << "";
    QTest::newRow("hexadecimal") << "0x7f.0.0.1"
                                 << "";
    QTest::newRow("blank inside a number") << "1 0.0.0.1"
                                           << "";
    QTest::newRow("many leading zeros") << "00000000010.0.0.1"
                                        << "10.0.0.1";
    // 4294967303 is 2^32 + 7, which would pass as 7 if the value wrapped in 32 bits; the number in
    // the next row would pass as 0.
    QTest::newRow("wraps past 32 bits") << "4294967303.0.0.1"
                                        << "";
    QTest::newRow("2 to the 32") << "4294967296.0.0.0"
                                 << "";
    QTest::newRow("letters") << "a.b.c.d"
                             << "";
}

void TestPingAndUpdateRules::dottedDecimalAddress() {
    QFETCH(QString, text);
    QFETCH(QString, address);
    // The full name is needed, because inside this class the plain one means the test slot itself.
    const std::optional<std::uint32_t> parsed = velmarix::dottedDecimalAddress(text);
    QCOMPARE(parsed.has_value(), !address.isEmpty());
    // The number is turned back into text for the comparison, so the address column holds the
    // plain form, without the blanks and leading zeros of the input.
    if (parsed)
        QCOMPARE(dottedText(*parsed), address);
}

void TestPingAndUpdateRules::hostNamesWorthAsking_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("asked");

    QTest::newRow("localhost") << "localhost" << true;
    QTest::newRow("name with domain") << "kt-1.plant.example" << true;
    // It fails as an address because of the 256, and must not slip through as a name instead.
    QTest::newRow("all numbers") << "1.2.3.256" << false;
    QTest::newRow("empty labels as from four empty edits") << "..." << false;
    QTest::newRow("blank") << "kt 1" << false;
    QTest::newRow("control character") << QString("kt\n1") << false;
    QTest::newRow("hyphen at the edge") << "-kt" << false;
    QTest::newRow("slash") << "kt/../x" << false;
    // DNS allows 63 characters in a label, so 64 is the first length to be refused.
    QTest::newRow("too long label") << QString(64, u'a') << false;
    QTest::newRow("not ASCII") << QString::fromUtf8("k\xc3\xa4se") << false;
    // Resolvers read names ending in a number as addresses of their own forms; only four
    // decimal numbers are an address here.
    QTest::newRow("hexadecimal part") << "0x7f.0.0.1" << false;
    QTest::newRow("hexadecimal in capitals") << "0X7F.0.0.1" << false;
    QTest::newRow("hexadecimal alone") << "0x7f000001" << false;
    QTest::newRow("hexadecimal last") << "127.0.0.0x1" << false;
    QTest::newRow("0x alone last") << "kt.0x" << false;
    QTest::newRow("two parts") << "127.1" << false;
    // 2130706433 is 127 * 2^24 + 1, so a resolver could take it for 127.0.0.1.
    QTest::newRow("one number") << "2130706433" << false;
    QTest::newRow("octal-looking") << "0177.0.0.01" << false;
    // The last label decides: a number there refuses the whole name, whatever stands before it,
    // while 7.plant.kt in the next row is taken.
    QTest::newRow("name, then a number") << "kt.plant.7" << false;
    QTest::newRow("letters last") << "7.plant.kt" << true;
    QTest::newRow("not hexadecimal after 0x") << "kt.0x1g" << true;
    QTest::newRow("digits then letters") << "4kt" << true;
}

void TestPingAndUpdateRules::hostNamesWorthAsking() {
    QFETCH(QString, text);
    QTEST(isHostName(text), "asked");
}

void TestPingAndUpdateRules::oneConverterAddresses_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("oneConverter");

    QTest::newRow("private") << "10.0.0.7" << true;
    QTest::newRow("loopback") << "127.0.0.1" << true;
    QTest::newRow("default Last_IP") << "192.168.2.205" << true;
    QTest::newRow("a subnet's broadcast may be a converter's") << "192.168.2.255" << true;
    QTest::newRow("1.0.0.0") << "1.0.0.0" << true;
    QTest::newRow("last before multicast") << "223.255.255.255" << true;
    QTest::newRow("after multicast") << "240.0.0.1" << true;
    QTest::newRow("0.0.0.0") << "0.0.0.0" << false;
    QTest::newRow("this network") << "0.1.2.3" << false;
    QTest::newRow("multicast, first") << "224.0.0.0" << false;
    QTest::newRow("all hosts") << "224.0.0.1" << false;
    QTest::newRow("multicast, last") << "239.255.255.255" << false;
    QTest::newRow("limited broadcast") << "255.255.255.255" << false;
    QTest::newRow("below the limited broadcast") << "255.255.255.254" << true;
}

void TestPingAndUpdateRules::oneConverterAddresses() {
    QFETCH(QString, address);
    const std::optional<std::uint32_t> parsed = velmarix::dottedDecimalAddress(address);
    QVERIFY(parsed);
    QTEST(canBeOneConverter(*parsed), "oneConverter");
}

void TestPingAndUpdateRules::updaterArguments_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("problem"); // a word of the message; empty when accepted

    const QStringList good = acceptedUpdaterArguments();
    QTest::newRow("all set") << good << "";
    QStringList none = good;
    // The arguments at index 2 to 5 are the four switches; with all of them at NO, the list must
    // still be accepted.
    for (int i = 2; i < 6; ++i)
        none[i] = "NO";
    QTest::newRow("all off") << none << "";
    // Rows marked refusedWhenResolved must get through this parse, so their problem is left empty
    // and the test expects success.
    for (const RefusedUpdaterArguments& refused : refusedUpdaterArguments())
        QTest::newRow(refused.name)
            << refused.arguments << (refused.refusedWhenResolved ? QString() : refused.problem);
}

void TestPingAndUpdateRules::updaterArguments() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, problem);
    const Result<UpdateRequest> parsed = parseUpdaterArguments(arguments);
    QCOMPARE(parsed.ok(), problem.isEmpty());
    if (!parsed.ok())
        QVERIFY2(parsed.error().contains(problem), qPrintable(parsed.error()));
}

// What the dialog hands over is exactly what the updater reads.
void TestPingAndUpdateRules::updaterArgumentsRoundTrip() {
    // The 16 masks cover all combinations of the four switches; 5, for example, sets the first and
    // the third. The fields are compared one by one, so two switches swapped on the way would show
    // up at the masks where they differ.
    for (int mask = 0; mask < 16; ++mask) {
        UpdateOptions options{(mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0, (mask & 8) != 0};
        const UpdaterCall call = updaterCall("/opt/v", "/opt/v/MASTER",
                                             "/opt/v/PROJECTS/with blank", "10.0.0.7", options);
        const Result<UpdateRequest> parsed = parseUpdaterArguments(call.arguments);
        QVERIFY2(parsed.ok(), qPrintable(parsed.error()));
        // No port is handed to updaterCall, so 2007 has to come from the code under test.
        QCOMPARE(parsed.value().port, 2007);
        QCOMPARE(parsed.value().options.firmware, options.firmware);
        QCOMPARE(parsed.value().options.readFirmware, options.readFirmware);
        QCOMPARE(parsed.value().options.project, options.project);
        QCOMPARE(parsed.value().options.readProject, options.readProject);
        QCOMPARE(parsed.value().imagePath, bankBinPath("/opt/v/PROJECTS/with blank"));
    }
}

void TestPingAndUpdateRules::imageCheck_data() {
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<bool>("accepted");

    // The next three rows are made from this good image by one change each, so a refusal there can
    // have only one cause.
    const QByteArray good = imageOf(ConfigRecord{});
    QTest::newRow("a built image") << good << true;
    QByteArray flipped = good;
    // Flips the lowest bit of byte 100, the smallest change a byte can have. The cast is needed
    // because ^ works on int.
    flipped[100] = static_cast<char>(flipped[100] ^ 1);
    QTest::newRow("one byte changed") << flipped << false;
    QTest::newRow("one byte short") << good.chopped(1) << false;
    // Even an added zero byte is refused, so the length has to be exact and not just long enough.
    QTest::newRow("one byte more") << good + QByteArray(1, '\0') << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void TestPingAndUpdateRules::imageCheck() {
    QFETCH(QByteArray, image);
    QTEST(checkImageBytes(image).ok(), "accepted");
}

QTEST_GUILESS_MAIN(TestPingAndUpdateRules)
#include "tst_ping_and_update_rules.moc"
