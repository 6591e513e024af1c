// A converter that answers "busy" is a converter that is there: the scan's read and the
// updater's run ask it again with growing waits, against the simulator on loopback, each case
// on an address of its own. The waits are shortened through the rule's own parameters.

#include "TransferFixtures.h"

#include "common/Ipv4Text.h"
#include "deviceupdate/BusyRetry.h"
#include "deviceupdate/UpdateRun.h"
#include "fleet/ConverterProbe.h"

#include <QElapsedTimer>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

using namespace velmarix;
using namespace std::chrono_literals;

namespace {

// Starts from the default rule and replaces just the three timing values, so noNewTry keeps its
// default until a case sets it. If the waits double up to the bound, as the default rule's do, (8,
// 100ms, 400ms) waits 100, 200, 400, 400, 400, 400 and 400 ms, 2.3 s in all.
updater::BusyRetry quickRetry(int tries, std::chrono::milliseconds first,
                              std::chrono::milliseconds longest) {
    updater::BusyRetry rule;
    rule.tries = tries;
    rule.firstWait = first;
    rule.longestWait = longest;
    return rule;
}

// A single converter on `address` holding a valid image, and the image a run sends it.
struct Converter {
    // The result of starting the simulator is kept in `started` because a QVERIFY in here would
    // leave just the constructor, not the test. Each case therefore checks it before it goes on.
    explicit Converter(const QString& at) : address(at) {
        started = startSimulator(server, address);
        // The two images differ so that a case can tell what happened from the simulator's
        // bank.bin: image 7 means nothing was written, image 9 means the run's file arrived.
        writeFile(server.folder.path() + "/bank.bin", validImage(7));
        writeFile(work.path() + "/bank.bin", validImage(9));
    }
    UpdateRequest request() const {
        UpdateRequest r;
        r.address = address;
        r.port = 2007;
        r.options = UpdateOptions{false, false, true, true};
        r.imagePath = work.path() + "/bank.bin";
        r.firmwarePath = work.path() + "/sim40853.sim";
        return r;
    }
    QString address;
    Server server;
    QTemporaryDir work;
    bool started = false;
};

// A run's lines, from whichever thread says them.
struct Lines {
    // The callbacks hold `this`, so the Lines object must stay in place and outlive each report
    // made from it and the run that uses that report. They lock, but the cases read `said` and
    // `waits` without the lock, which is sound only once the run has returned or its thread has
    // been joined.
    updater::UpdateReport report() {
        updater::UpdateReport r;
        r.step = [this](const QString& line) {
            const std::lock_guard lock(mutex);
            said << line;
        };
        r.progress = [](int) {};
        r.busy = [this](const updater::BusyWait& wait) {
            const std::lock_guard lock(mutex);
            waits.push_back(wait);
        };
        return r;
    }
    std::mutex mutex;
    QStringList said;
    std::vector<updater::BusyWait> waits;
};

// Text that is no dotted address becomes 0 instead of an error; the cases here pass only
// written-out loopback addresses.
std::uint32_t addressOf(const QString& dotted) {
    return dottedDecimalAddress(dotted).value_or(0);
}

} // namespace

class TestBusyRetry : public QObject {
    Q_OBJECT
private slots:
    void theWaitsGrowToTheirBound();
    void anUpdateWaitsForABusyConverterToBeFree();
    void anUpdateStillBusyFailsNamingItsTries();
    void aStopEndsAWaitAtOnce_data();
    void aStopEndsAWaitAtOnce();
    void aReadStillBusyIsABusyConverter();
    void aReadWaitsForABusyConverterToBeFree();
    void updatesGoThroughAFloodOfReads();
};

void TestBusyRetry::theWaitsGrowToTheirBound() {
    // Left at its defaults on purpose: this case pins the timing that callers get when they set
    // nothing.
    const updater::BusyRetry rule;
    QList<qint64> waits;
    qint64 total = 0;
    // Waits lie between tries, so there is one fewer than there are tries: 7 tries give 6 waits,
    // asked for with `tried` from 1 to 6.
    for (int tried = 1; tried < rule.tries; ++tried) {
        waits << updater::busyWaitAfter(rule, tried).count();
        total += waits.back();
    }
    // Each wait doubles the one before, 500 to 4000 ms, and then stays at the bound. The sum is
    // 15500 ms, which the check below holds against 10 s.
    QCOMPARE(waits, (QList<qint64>{500, 1000, 2000, 4000, 4000, 4000}));
    // Longer than a converter keeps serving a client that went away (10 s without news).
    QVERIFY(total > 10000);
    // `tried` counts the tries already made, while the text names the one to come: 1 tried of 7
    // reads as "try 2 of 7".
    QCOMPARE(updater::busyWaitText({1, 7, 500ms}),
             QStringLiteral("busy; trying again in 0.5 s (try 2 of 7)"));
}

// Busy for 0.7 s, then free: the run asks again until it gets through, saying so each time.
void TestBusyRetry::anUpdateWaitsForABusyConverterToBeFree() {
    Converter converter("127.0.161.1");
    QVERIFY(converter.started);
    BusyHolder holder(converter.address);
    // The converter has to be held before the run starts, or the first try could get through and
    // no wait would be seen.
    QVERIFY(holder.hold());
    Lines lines;
    const updater::UpdateReport report = lines.report();
    const UpdateRequest request = converter.request();
    // Starts as Failed, the opposite of what is expected, so the check below passes only if the
    // run itself reports Done.
    updater::UpdateOutcome outcome = updater::UpdateOutcome::Failed;
    // The run blocks until it has an outcome, so it needs its own thread while this one lets the
    // converter go. No check may stand between here and join(): a failing one returns from the
    // test, and destroying a thread that is still joinable ends the whole program.
    std::thread run([&] {
        outcome = updater::runUpdate(request, converter.address, report, {}, nullptr, nullptr,
                                     quickRetry(8, 100ms, 400ms));
    });
    QTest::qWait(700);
    holder.release();
    run.join();
    QVERIFY2(outcome == updater::UpdateOutcome::Done, qPrintable(lines.said.join('\n')));
    // With waits of 100, 200 and 400 ms the tries fall at about 0, 100, 300 and 700 ms, so at
    // least two are refused before the release. Only a lower bound is checked because the exact
    // number depends on timing.
    QVERIFY(lines.waits.size() >= 2);
    QCOMPARE(lines.waits.front().tried, 1);
    QCOMPARE(lines.waits.front().tries, 8);
    QVERIFY2(lines.said.join('\n').contains(
                 "Sending bank.bin: the converter at 127.0.161.1:2007 is busy; trying again in "
                 "0.1 s (try 2 of 8)"),
             qPrintable(lines.said.join('\n')));
    QCOMPARE(readFile(converter.server.folder.path() + "/bank.bin"), validImage(9));
}

void TestBusyRetry::anUpdateStillBusyFailsNamingItsTries() {
    Converter converter("127.0.161.2");
    QVERIFY(converter.started);
    BusyHolder holder(converter.address);
    QVERIFY(holder.hold());
    Lines lines;
    // Nobody releases the holder here, so the run can be made on the test's own thread; it ends by
    // itself when its tries are used up.
    const updater::UpdateOutcome outcome =
        updater::runUpdate(converter.request(), converter.address, lines.report(), {}, nullptr,
                           nullptr, quickRetry(3, 50ms, 50ms));
    QCOMPARE(outcome, updater::UpdateOutcome::Failed);
    // Three tries have two waits between them; the third refusal ends the run without another
    // wait.
    QCOMPARE(lines.waits.size(), std::size_t{2});
    QVERIFY2(lines.said.back().endsWith("\"busy, try again later\" (TFTP error 0); still busy "
                                        "after 3 tries"),
             qPrintable(lines.said.back()));
    QCOMPARE(readFile(converter.server.folder.path() + "/bank.bin"), validImage(7));
}

// Both rows request the same kind of stop, but hand its token to the run by different ways: as the
// run's own stop token, or as the rule's noNewTry.
void TestBusyRetry::aStopEndsAWaitAtOnce_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("noNewTry");
    QTest::newRow("a stop of the running work") << "127.0.161.3" << false;
    QTest::newRow("nothing new to start (the first Ctrl-C)") << "127.0.161.7" << true;
}

// Waits of 10 s; either stop a moment into the first ends the run within a moment, failed,
// naming the tries.
void TestBusyRetry::aStopEndsAWaitAtOnce() {
    QFETCH(QString, address);
    QFETCH(bool, noNewTry);
    Converter converter(address);
    QVERIFY(converter.started);
    BusyHolder holder(converter.address);
    QVERIFY(holder.hold());
    Lines lines;
    const updater::UpdateReport report = lines.report();
    const UpdateRequest request = converter.request();
    std::stop_source stop;
    // Uninterrupted, three tries would spend 20 s in two waits. The 3 s limit checked below can
    // therefore hold only if the stop cuts a wait short.
    updater::BusyRetry rule = quickRetry(3, 10s, 10s);
    if (noNewTry)
        rule.noNewTry = stop.get_token();
    // Starts as Done so that the expected Failed must come from the run.
    updater::UpdateOutcome outcome = updater::UpdateOutcome::Done;
    QElapsedTimer clock;
    clock.start();
    std::thread run([&] {
        outcome = updater::runUpdate(request, converter.address, report,
                                     noNewTry ? std::stop_token() : stop.get_token(), nullptr,
                                     nullptr, rule);
    });
    // Gives the first try time to be refused and its 10 s wait time to begin. Hence the checks for
    // exactly one wait and "after 1 try".
    QTest::qWait(300);
    stop.request_stop();
    run.join();
    QCOMPARE(outcome, updater::UpdateOutcome::Failed);
    QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(lines.waits.size(), std::size_t{1});
    QVERIFY2(lines.said.back().endsWith("; stopped while it waited, after 1 try"),
             qPrintable(lines.said.back()));
}

void TestBusyRetry::aReadStillBusyIsABusyConverter() {
    Converter converter("127.0.161.4");
    QVERIFY(converter.started);
    BusyHolder holder(converter.address);
    QVERIFY(holder.hold());
    fleet::ProbeLimits limits;
    limits.busy = quickRetry(3, 50ms, 50ms);
    int waits = 0;
    // The read reports each wait through its last argument, so 3 tries count 2 waits, as for an
    // update.
    const fleet::Probe probe = fleet::readConverter(
        addressOf(converter.address), limits, {}, [&waits](const updater::BusyWait&) { ++waits; });
    QCOMPARE(probe.kind, fleet::Probe::Kind::Busy);
    QCOMPARE(fleet::stateOf(probe.kind), PlantState::Busy);
    QCOMPARE(stateId(PlantState::Busy), QStringLiteral("busy"));
    QCOMPARE(waits, 2);
    QVERIFY2(probe.reason.endsWith("still busy after 3 tries"), qPrintable(probe.reason));
}

void TestBusyRetry::aReadWaitsForABusyConverterToBeFree() {
    Converter converter("127.0.161.5");
    QVERIFY(converter.started);
    BusyHolder holder(converter.address);
    QVERIFY(holder.hold());
    fleet::ProbeLimits limits;
    limits.busy = quickRetry(8, 100ms, 400ms);
    fleet::Probe probe;
    std::thread read([&] { probe = fleet::readConverter(addressOf(converter.address), limits); });
    // With tries at about 0, 100, 300 and 700 ms, the release at 500 ms falls within the third
    // wait, and the next try finds the converter free.
    QTest::qWait(500);
    holder.release();
    read.join();
    QCOMPARE(probe.kind, fleet::Probe::Kind::Converter);
    QCOMPARE(probe.image, validImage(7));
}

// Other clients read the converter over and over; every one of 40 updates still gets through.
void TestBusyRetry::updatesGoThroughAFloodOfReads() {
    Converter converter("127.0.161.6");
    QVERIFY(converter.started);
    // Declared before the threads that use them, as is the converter, so they are destroyed only
    // after the threads have been joined.
    std::atomic<bool> flooding = true;
    std::atomic<int> turnedAway = 0;
    std::vector<std::jthread> flood;
    for (int i = 0; i < 3; ++i)
        flood.emplace_back([&] {
            const tftp::TftpClient reader(tftp::Endpoint{addressOf(converter.address), 2007});
            while (flooding) {
                const Result<QByteArray> read = reader.get("bank.bin", 4096, {});
                // Adds 1 only for a read refused as busy; reads that fail in another way are not
                // counted as turned away.
                turnedAway += !read.ok() && tftp::isBusyRefusal(read.status());
            }
        });
    Lines lines;
    const updater::UpdateReport report = lines.report();
    int done = 0;
    // Counts successes instead of checking inside the loop: a failed check would return with
    // `flooding` still true, and the readers' destructors would then wait for threads that do not
    // end.
    for (int i = 0; i < 40; ++i)
        done +=
            updater::runUpdate(converter.request(), converter.address, report, {}, nullptr, nullptr,
                               quickRetry(20, 5ms, 50ms)) == updater::UpdateOutcome::Done;
    // Must come before clear(), which joins the readers. Their loops look at this flag alone and
    // not at the stop that a jthread requests when it is destroyed.
    flooding = false;
    flood.clear();
    QVERIFY2(done == 40, qPrintable(lines.said.filter("failed").join('\n')));
    // The flood was one: the readers and the updates were turned away from each other.
    QVERIFY(turnedAway > 0 || !lines.waits.empty());
}

// Runs the cases with a QCoreApplication, so QTest::qWait has events to process but no display is
// needed.
QTEST_GUILESS_MAIN(TestBusyRetry)
#include "tst_busy_retry.moc"
