#include "deviceupdate/BusyRetry.h"

#include <algorithm>
#include <thread>

namespace velmarix::updater {

std::chrono::milliseconds busyWaitAfter(const BusyRetry& rule, int tried) {
    std::chrono::milliseconds wait = rule.firstWait;
    for (int i = 1; i < tried && wait < rule.longestWait; ++i)
        wait *= 2;
    return std::min(wait, rule.longestWait);
}

QString secondsText(std::chrono::milliseconds wait) {
    const qint64 ms = wait.count();
    return ms % 1000 == 0 ? QStringLiteral("%1 s").arg(ms / 1000)
                          : QStringLiteral("%1 s").arg(static_cast<double>(ms) / 1000.0, 0, 'f',
                                                       ms % 100 == 0 ? 1 : 2);
}

QString busyWaitText(const BusyWait& wait) {
    return QStringLiteral("busy; trying again in %1 (try %2 of %3)")
        .arg(secondsText(wait.wait))
        .arg(wait.tried + 1)
        .arg(wait.tries);
}

Status stillBusy(const Status& lastBusy, int tries, bool stopped) {
    return Status::failure((stopped ? QStringLiteral("%1; stopped while it waited, after %2 %3")
                                    : QStringLiteral("%1; still busy after %2 %3"))
                               .arg(lastBusy.error())
                               .arg(tries)
                               .arg(tries == 1 ? QStringLiteral("try") : QStringLiteral("tries")));
}

bool waitUnlessStopped(std::chrono::milliseconds wait, const std::stop_token& stop,
                       const std::stop_token& alsoStop) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point until = Clock::now() + wait;
    // In slices, as the parallel runs wait: a stop is seen within one.
    while (!stop.stop_requested() && !alsoStop.stop_requested()) {
        const Clock::time_point now = Clock::now();
        if (now >= until)
            return true;
        std::this_thread::sleep_for(
            std::min<Clock::duration>(until - now, std::chrono::milliseconds(20)));
    }
    return false;
}

} // namespace velmarix::updater
