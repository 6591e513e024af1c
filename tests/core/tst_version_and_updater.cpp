/*
 * Checks the text conversions around an update: version text to a number, a server reply to a yes
 * or no, an address to its four parts, and update options to the updater's argument list. The
 * tests call the functions directly and compare what they return; the updater itself is not
 * started. Except for the last test, each takes its cases from a data function. The reply cases
 * come from VersionReplies.h.
 */
#include "VersionReplies.h"

#include "common/BuildSettings.h"
#include "common/Ipv4Text.h"
#include "devicelink/UpdaterCall.h"
#include "versioncheck/VersionCheck.h"

#include <QDir>
#include <QTest>

// Needed for the UpdateOptions column in updaterCall_data(). The name is written in full because
// the using directive only follows below.
Q_DECLARE_METATYPE(velmarix::UpdateOptions)

using namespace velmarix;

class TestVersionAndUpdater : public QObject {
    Q_OBJECT
private slots:
    void convVersion_data();
    void convVersion();
    void replyDecision_data();
    void replyDecision();
    void validIp_data();
    void validIp();
    void updaterCall_data();
    void updaterCall();
    void addressStaysOneArgument();
};

void TestVersionAndUpdater::convVersion_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("number");
    QTest::newRow("own") << "1.000" << 1000;
    // Read after the blank: the digit 1 gives the thousands and 002 the rest, so 1002.
    QTest::newRow("reply") << "VER. 1.002" << 1002;
    QTest::newRow("two") << "VER. 2.000" << 2000;
    QTest::newRow("extra digits ignored") << "VER. 1.0025" << 1002;
    // After the blank the third character is the point, where a digit is expected, so the result
    // is -1 and not a wrong number.
    QTest::newRow("two-digit major") << "VER. 10.00" << -1;
    // Only the digits are checked; the character between the first and the other three is skipped.
    QTest::newRow("point may be anything") << "v 1x234" << 1234;
    QTest::newRow("too short") << "VER. 1.00" << -1;
    QTest::newRow("letters") << "VER. a.bcd" << -1;
    QTest::newRow("no blank") << "1.500" << 1500;
    // Reading starts after the first blank, at b, and does not go on to the later number.
    QTest::newRow("only after first blank") << "a b 1.000" << -1;
    QTest::newRow("empty") << "" << -1;
}

void TestVersionAndUpdater::convVersion() {
    QFETCH(QString, text);
    QFETCH(int, number);
    QCOMPARE(Conv_Version(text), number);
}

void TestVersionAndUpdater::replyDecision_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("newer");
    // The bodies the server answers with success; the decision sees nothing else.
    for (const VersionReply& reply : versionReplies())
        if (reply.status == 200)
            QTest::newRow(reply.name) << QString::fromLatin1(reply.body) << reply.newer;
}

void TestVersionAndUpdater::replyDecision() {
    QFETCH(QString, reply);
    QFETCH(bool, newer);
    QCOMPARE(replyOffersNewerVersion(reply), newer);
}

void TestVersionAndUpdater::validIp_data() {
    QTest::addColumn<QString>("ip");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QStringList>("parts");
    QTest::newRow("plain") << "10.0.0.7" << true << QStringList{"10", "0", "0", "7"};
    // Blanks around a part are dropped, both at the ends and next to the dots.
    QTest::newRow("blanks around parts")
        << "  192 . 168 .1 . 20 " << true << QStringList{"192", "168", "1", "20"};
    // The parts are returned as typed, not as numbers written out again.
    QTest::newRow("leading zeros kept")
        << "010.001.0.7" << true << QStringList{"010", "001", "0", "7"};
    // Only the first three dots separate, so the fourth part would be 4.5, which is no number.
    QTest::newRow("five parts") << "1.2.3.4.5" << false << QStringList{"1", "2", "3", "4.5"};
    QTest::newRow("256") << "1.2.3.256" << false << QStringList{"1", "2", "3", "256"};
    QTest::newRow("empty") << "" << false << QStringList{"", "", "", ""};
    QTest::newRow("three parts") << "1.2.3" << false << QStringList{"1", "2", "", ""};
    // Hexadecimal is accepted with either prefix, and the prefix stays in the part.
    QTest::newRow("hex parts") << "$A.0x0.0.1" << true << QStringList{"$A", "0x0", "0", "1"};
    QTest::newRow("words") << "a.b.c.d" << false << QStringList{"a", "b", "c", "d"};
}

void TestVersionAndUpdater::validIp() {
    QFETCH(QString, ip);
    QFETCH(bool, valid);
    QFETCH(QStringList, parts);
    QString a, b, c, d;
    QCOMPARE(Valid_IP(ip, a, b, c, d), valid);
    // The parts are compared for accepted addresses only; the lists in the refused rows are not
    // checked.
    if (valid)
        QCOMPARE((QStringList{a, b, c, d}), parts);
}

void TestVersionAndUpdater::updaterCall_data() {
    QTest::addColumn<UpdateOptions>("options");
    QTest::addColumn<QString>("flags");
    // Each option has a fixed place, and one that is off is written as NO instead of left out, so
    // the arguments after it do not move.
    QTest::newRow("all") << UpdateOptions{true, true, true, true} << "FW FR PW PR";
    QTest::newRow("project only") << UpdateOptions{false, false, true, false} << "NO NO PW NO";
    QTest::newRow("read-back without write")
        << UpdateOptions{false, true, false, true} << "NO FR NO PR";
}

void TestVersionAndUpdater::updaterCall() {
    QFETCH(UpdateOptions, options);
    QFETCH(QString, flags);
    // The folders come native, as the program makes them at start-up; the files join them so.
    const auto native = [](const char* path) { return QDir::toNativeSeparators(path); };
    // The namespace is needed: inside this class the plain name finds the test method, not the
    // function under test. The folders contain blanks, which must not split an argument.
    const UpdaterCall call =
        velmarix::updaterCall(native("/opt/vel mar"), native("/opt/vel mar/MASTER"),
                              native("/opt/vel mar/PROJECTS/P 1"), "10.0.0.7", options);
    QVERIFY(call.program.endsWith(QLatin1String(build::Updater_File_Name)));
    // The address, 2007, four flags and two file paths.
    QCOMPARE(call.arguments.size(), 8);
    QCOMPARE(call.arguments.mid(0, 2), (QStringList{"10.0.0.7", "2007"}));
    QCOMPARE(call.arguments.mid(2, 4).join(' '), flags);
    QCOMPARE(call.arguments[6], native("/opt/vel mar/MASTER/sim40853.sim"));
    QCOMPARE(call.arguments[7], native("/opt/vel mar/PROJECTS/P 1/bin/bank.bin"));
}

// The arguments are a list and not a command line, so blanks, quotes and shell characters in the
// address stay inside its one entry. Splitting at blanks would give more than eight.
void TestVersionAndUpdater::addressStaysOneArgument() {
    const UpdaterCall call =
        velmarix::updaterCall("/p", "/p/MASTER", "/p/PROJECTS/x", "1.2.3.4 & rm -rf %1 \"x\"", {});
    QCOMPARE(call.arguments.size(), 8);
    QCOMPARE(call.arguments[0], QStringLiteral("1.2.3.4 & rm -rf %1 \"x\""));
}

// The main function it creates uses QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(TestVersionAndUpdater)
#include "tst_version_and_updater.moc"
