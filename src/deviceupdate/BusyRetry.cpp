/*
 * Works out how long to wait between tries of a transfer, words those waits and the final
 * failures, and does the waiting. The retry loops in the header call these functions: they get a
 * wait, announce it, sleep through waitUnlessStopped, and build a failure once the tries run out
 * or a stop comes.
 */
#include "deviceupdate/BusyRetry.h"

#include "localisation/LangStrings.h"
#include "localisation/TextIds.h"

#include <algorithm>
#include <thread>

namespace velmarix::updater {

std::chrono::milliseconds busyWaitAfter(const BusyRetry& rule, int tried) {
    std::chrono::milliseconds wait = rule.firstWait;
    // Starts at 1 because `tried` counts the first try: with the defaults, tries 1 to 4 give 500,
    // 1000, 2000 and 4000 ms. Ending at the longest wait also keeps a high count from doubling
    // without bound.
    for (int i = 1; i < tried && wait < rule.longestWait; ++i)
        wait *= 2;
    // Doubling can overshoot: 500 ms with a limit of 3000 reaches 4000 and is cut back.
    return std::min(wait, rule.longestWait);
}

std::chrono::milliseconds awayWaitAfter(const AwayRetry& rule, int retried) {
    std::chrono::milliseconds wait = rule.firstWait;
    // Starts at 0, unlike the busy rule, because `retried` leaves out the first try: 0, 1 and 2
    // give 2, 4 and 8 s.
    for (int i = 0; i < retried && wait < rule.longestWait; ++i)
        wait *= 2;
    return std::min(wait, rule.longestWait);
}

QString secondsText(std::chrono::milliseconds wait) {
    const qint64 ms = wait.count();
    // Whole seconds carry no decimals, tenths one, anything finer two: 4000 gives "4 s", 500 "0.5
    // s", 1250 "1.25 s".
    return ms % 1000 == 0 ? QStringLiteral("%1 s").arg(ms / 1000)
                          : QStringLiteral("%1 s").arg(static_cast<double>(ms) / 1000.0, 0, 'f',
                                                       ms % 100 == 0 ? 1 : 2);
}

QString busyWaitText(const BusyWait& wait) {
    return (wait.silent ? QStringLiteral("not answering; trying again in %1 (try %2 of %3)")
                        : QStringLiteral("busy; trying again in %1 (try %2 of %3)"))
        .arg(secondsText(wait.wait))
        .arg(wait.tried + 1)
        .arg(wait.tries);
}

QString retriesText(const RetryCount& count, const LangStrings& texts) {
    if (count.total() == 0)
        return {};
    // The total is not zero here, so a zero on one side means the other side has them all.
    const int which = count.busy == 0     ? text::PlantRetriedSilent
                      : count.silent == 0 ? text::PlantRetriedBusy
                                          : text::PlantRetriedBoth;
    return texts.text(which).arg(count.total());
}

namespace {

Status stillAfter(const QString& still, const Status& last, int tries, bool stopped) {
    const QString count = QStringLiteral("%1 %2").arg(tries).arg(
        tries == 1 ? QStringLiteral("try") : QStringLiteral("tries"));
    // One arg call fills all the places at once, so a percent sign inside the error text is not
    // taken for a place.
    return Status::failure(
        stopped ? QStringLiteral("%1; stopped while it waited, after %2").arg(last.error(), count)
                : QStringLiteral("%1; %2 after %3").arg(last.error(), still, count));
}

} // namespace

Status stillBusy(const Status& lastBusy, int tries, bool stopped) {
    return stillAfter(QStringLiteral("still busy"), lastBusy, tries, stopped);
}

Status stillAway(const Status& lastSilence, int tries, bool stopped) {
    return stillAfter(QStringLiteral("still no answer"), lastSilence, tries, stopped);
}

bool waitUnlessStopped(std::chrono::milliseconds wait, const std::stop_token& stop,
                       const std::stop_token& alsoStop) {
    using Clock = std::chrono::steady_clock;
    // A steady clock keeps a change of the system time from stretching or cutting the wait.
    const Clock::time_point until = Clock::now() + wait;
    // In slices, as the parallel runs wait: a stop is seen within one.
    while (!stop.stop_requested() && !alsoStop.stop_requested()) {
        const Clock::time_point now = Clock::now();
        if (now >= until)
            return true;
        // The last slice is cut to the time left: a 50 ms wait sleeps about 20, 20 and 10.
        std::this_thread::sleep_for(
            std::min<Clock::duration>(until - now, std::chrono::milliseconds(20)));
    }
    return false;
}

} // namespace velmarix::updater
