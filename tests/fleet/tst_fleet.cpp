// A probe of an address that does not answer the ping sends it nothing more; many pieces of work
// each run once, at most N at a time, and none starts once stopped; the rollout's lock is taken
// once and refuses, at once, whatever is not a lock; an update sends the image it was given.

#include "PlantFixtures.h"
#include "RequireEcho.h"
#include "ScriptedPinger.h"
#include "common/Ipv4Text.h"
#include "fleet/ConverterProbe.h"
#include "fleet/ConverterUpdate.h"
#include "fleet/ParallelRun.h"
#include "fleet/RolloutLock.h"
#include "localisation/LangStrings.h"
#include "pargen/ParGenFile.h"
#include "projects/ProjectFolders.h"
#include "tftp/UdpSocket.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <numeric>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace velmarix;
using namespace std::chrono_literals;

class TestFleet : public QObject {
    Q_OBJECT
private slots:
    void probeOutcomes_data();
    void probeOutcomes();
    void workRunsAtMostNAtATime_data();
    void workRunsAtMostNAtATime();
    void nothingStartsOnceStopped();
    void theRolloutLockIsHeldOnce();
    void whatIsNoLockIsRefusedAtOnce_data();
    void whatIsNoLockIsRefusedAtOnce();
    void anUpdateSendsTheImageItWasGiven_data();
    void anUpdateSendsTheImageItWasGiven();
};

void TestFleet::probeOutcomes_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("asked");     // whether a TFTP request reached the address
    QTest::addColumn<bool>("noSockets"); // this process may open no more files
    QTest::addColumn<QString>("reason");
    QTest::newRow("silent") << "n" << int(fleet::Probe::Kind::Silent) << false << false
                            << "no echo answer";
    // Nothing was learnt of the address: not looked at, and why, never "silent".
    QTest::newRow("no echo can be sent") << "x" << int(fleet::Probe::Kind::Stopped) << false
                                         << false << "no echo request could be sent";
    QTest::newRow("answers, no TFTP")
        << "y" << int(fleet::Probe::Kind::NoConverter) << true << false << "";
    QTest::newRow("answers, but no socket to ask with")
        << "y" << int(fleet::Probe::Kind::Stopped) << false << true << "no socket for the read";
}

void TestFleet::probeOutcomes() {
    QFETCH(QString, script);
    in_addr parsed{};
    ::inet_pton(AF_INET, "127.0.0.90", &parsed);
    const std::uint32_t address = ntohl(parsed.s_addr);
    // Listens where the converter would, and never answers.
    Result<tftp::UdpSocket> listener = tftp::UdpSocket::bound({address, 2007});
    QVERIFY(listener.ok());
    ScriptedDevice device(script);
    const std::unique_ptr<platform::Pinger> pinger = scriptedPingers(device)();
    fleet::ProbeLimits limits;
    limits.ping = 50ms;
    limits.firstAnswer = 300ms;
    QFETCH(bool, noSockets);
    rlimit before{};
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &before), 0);
    if (noSockets) {
        // Below the lowest free descriptor: the next socket is refused (EMFILE).
        const int lowestFree = ::dup(0);
        QVERIFY(lowestFree >= 0);
        ::close(lowestFree);
        rlimit tight = before;
        tight.rlim_cur = static_cast<rlim_t>(lowestFree);
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    }
    const fleet::Probe probe = fleet::probeConverter(address, *pinger, 1, limits);
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &before), 0);
    QTEST(int(probe.kind), "kind");
    QFETCH(QString, reason);
    QVERIFY2(probe.reason.startsWith(reason), qPrintable(probe.reason));
    QCOMPARE(device.requests(), 1);
    QCOMPARE(device.lastPayload(), QByteArray("127.0.0.90"));
    QTEST(listener.value().receive(0ms).datagram.has_value(), "asked");
}

void TestFleet::workRunsAtMostNAtATime_data() {
    QTest::addColumn<int>("parallel");
    QTest::newRow("one") << 1;
    QTest::newRow("four") << 4;
    QTest::newRow("more than the work") << 64;
}

void TestFleet::workRunsAtMostNAtATime() {
    QFETCH(int, parallel);
    std::mutex mutex;
    int running = 0;
    int most = 0;
    std::vector<int> started;
    fleet::runInParallel(20, parallel, 0us, {}, [&](std::size_t i) {
        {
            const std::lock_guard lock(mutex);
            started.push_back(static_cast<int>(i));
            most = std::max(most, ++running);
        }
        std::this_thread::sleep_for(5ms);
        const std::lock_guard lock(mutex);
        --running;
    });
    // Each once; the order they were taken in is not the order they write down here.
    std::sort(started.begin(), started.end());
    std::vector<int> all(20);
    std::iota(all.begin(), all.end(), 0);
    QCOMPARE(started, all);
    QVERIFY(most <= parallel);
    QCOMPARE(most > 1, parallel > 1);
}

void TestFleet::nothingStartsOnceStopped() {
    std::stop_source stop;
    std::atomic<int> ran{0};
    fleet::runInParallel(100, 2, 0us, stop.get_token(), [&](std::size_t) {
        if (++ran == 5)
            stop.request_stop();
        std::this_thread::sleep_for(2ms);
    });
    QVERIFY(ran >= 5);
    QVERIFY(ran <= 6); // the other worker may have taken one more just before
}

namespace {

LangStrings english() {
    LangStrings texts;
    texts.Load_Default_Lang();
    return texts;
}

} // namespace

void TestFleet::theRolloutLockIsHeldOnce() {
    QTemporaryDir data;
    const LangStrings texts = english();
    Result<std::unique_ptr<QLockFile>> first = fleet::takeRolloutLock(data.path(), texts);
    QVERIFY(first.ok());
    const Result<std::unique_ptr<QLockFile>> second = fleet::takeRolloutLock(data.path(), texts);
    QVERIFY(!second.ok());
    QVERIFY2(
        second.error().contains(
            QStringLiteral("Another rollout (process %1)").arg(QCoreApplication::applicationPid())),
        qPrintable(second.error()));
    first.value().reset();
    QVERIFY(fleet::takeRolloutLock(data.path(), texts).ok());
}

void TestFleet::whatIsNoLockIsRefusedAtOnce_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("a folder") << "folder"; // it passed for another rollout's lock
    QTest::newRow("a FIFO") << "fifo";     // reading it never ended
    QTest::newRow("a link to a file") << "link";
    QTest::newRow("a large file") << "large";
}

void TestFleet::whatIsNoLockIsRefusedAtOnce() {
    QFETCH(QString, kind);
    QTemporaryDir data;
    const QString lock = data.filePath("rollout.lock");
    const QString elsewhere = data.filePath("elsewhere");
    QFile other(elsewhere);
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.close();
    if (kind == "folder") {
        QVERIFY(QDir().mkdir(lock));
    } else if (kind == "fifo") {
        QCOMPARE(::mkfifo(QFile::encodeName(lock).constData(), 0600), 0);
    } else if (kind == "link") {
        QVERIFY(QFile::link(elsewhere, lock));
    } else {
        QFile large(lock);
        QVERIFY(large.open(QIODevice::WriteOnly));
        QVERIFY(large.write(QByteArray(1 << 20, 'x')) == 1 << 20);
    }
    const Result<std::unique_ptr<QLockFile>> taken = fleet::takeRolloutLock(data.path(), english());
    QVERIFY(!taken.ok());
    QCOMPARE(taken.error(), QStringLiteral("The lock file %1 is not one a rollout wrote; nothing "
                                           "was sent.")
                                .arg(lock));
    QCOMPARE(QFileInfo(elsewhere).size(), 0); // the link's target is left alone
}

void TestFleet::anUpdateSendsTheImageItWasGiven_data() {
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<bool>("sent");
    const QByteArray checked = imageOf(7, "kt-checked", {127, 0, 238, 1});
    QTest::newRow("the image the plan checked") << checked << true;
    QByteArray damaged = checked;
    damaged[100] = static_cast<char>(damaged[100] ^ 0x55); // its checksum no longer fits
    QTest::newRow("an image that fails the image check") << damaged << false;
    QTest::newRow("a short image") << checked.left(2047) << false;
}

// What the plan checked is what the converter gets and what bank.bin holds, whatever ParGen.xml
// says by the time the update runs; an image that fails the image check is not sent at all.
void TestFleet::anUpdateSendsTheImageItWasGiven() {
    REQUIRE_ECHO();
    QFETCH(QByteArray, image);
    QFETCH(bool, sent);
    Plant plant("127.0.238.1-127.0.238.1");
    QVERIFY(plant.started());
    const QByteArray held = imageOf(3, "kt-before", {127, 0, 238, 1});
    plant.holds("127.0.238.1", held);
    QTemporaryDir projects;
    const QString projectDir = projects.path() + "/P";
    QVERIFY(QDir().mkpath(projectDir + "/bin"));
    ParGenFields changed = parGenDefaultFields();
    changed.slaveId = "99"; // changed after the check
    QVERIFY(writeParGen(parGenPath(projectDir), changed).ok());
    writeFile(bankBinPath(projectDir), "old");

    const LangStrings texts = english();
    fleet::RolloutSettings settings;
    settings.options.firmware = settings.options.readFirmware = false;
    settings.texts = &texts;
    const fleet::ConverterOutcome outcome = fleet::updateConverter(
        projectDir, image, *dottedDecimalAddress("127.0.238.1"), settings, {});
    QCOMPARE(outcome.state, sent ? PlantState::Updated : PlantState::Failed);
    QCOMPARE(readFile(plant.fileOf("127.0.238.1")), sent ? image : held);
    QCOMPARE(readFile(bankBinPath(projectDir)), sent ? image : QByteArray("old"));
    if (!sent)
        QVERIFY2(!plant.log().contains(" put "), plant.log().constData());
}

QTEST_GUILESS_MAIN(TestFleet)
#include "tst_fleet.moc"
