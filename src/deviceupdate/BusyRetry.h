#pragma once

#include "common/Status.h"
#include "tftp/TftpClient.h"

#include <QString>
#include <chrono>
#include <functional>
#include <stop_token>

namespace velmarix::updater {

// How a transfer the converter turned away as busy (it serves one transfer at a time) is asked
// for again: `tries` in all, the first wait `firstWait`, each next twice as long, none longer
// than `longestWait`. The defaults (7 tries over 15.5 s) outlast a transfer the converter still
// serves for a client that went away (given up after 10 s without news). Every updater of the
// house (the updater program, update, rollout, the Plant window) and the scan's read use them.
struct BusyRetry {
    int tries = 7;
    std::chrono::milliseconds firstWait{500};
    std::chrono::milliseconds longestWait{4000};
    // A try is something new: once this is requested (the first Ctrl-C, the window's first
    // Stop) a wait ends at once, as a stop of the running work ends it too.
    std::stop_token noNewTry;
};

// A wait before the next try, for a live line.
struct BusyWait {
    int tried = 0; // tries so far, each answered busy
    int tries = 0; // tries in all
    std::chrono::milliseconds wait{0};
};
using BusyNotice = std::function<void(const BusyWait&)>;

// The wait after try `tried` (1 for the first) was answered busy.
std::chrono::milliseconds busyWaitAfter(const BusyRetry& rule, int tried);

// "0.5 s", "4 s"
QString secondsText(std::chrono::milliseconds wait);

// "busy; trying again in 1 s (try 3 of 7)"
QString busyWaitText(const BusyWait& wait);

// The failure of a transfer still busy after `tries` tries: the last answer and the count;
// `stopped` when a stop ended the wait before the next.
Status stillBusy(const Status& lastBusy, int tries, bool stopped = false);

// Waits `wait`; false, at once, when `stop` or `alsoStop` is requested meanwhile.
bool waitUnlessStopped(std::chrono::milliseconds wait, const std::stop_token& stop,
                       const std::stop_token& alsoStop = {});

namespace detail {
inline const Status& statusOf(const Status& status) {
    return status;
}
template <typename T> const Status& statusOf(const Result<T>& result) {
    return result.status();
}
} // namespace detail

// Runs `attempt` (a put or a get: a Status or a Result) and, while the converter answers busy,
// again after the waits of `rule`, at most rule.tries times. A stop ends a wait at once. Still
// busy after the last try, or stopped while it waited: a failure naming the count of tries.
template <typename Attempt>
auto whileBusy(const BusyRetry& rule, const std::stop_token& stop, const BusyNotice& told,
               Attempt attempt) -> decltype(attempt()) {
    for (int tried = 1;; ++tried) {
        auto outcome = attempt();
        if (outcome.ok() || !tftp::isBusyRefusal(detail::statusOf(outcome)))
            return outcome;
        if (tried >= rule.tries)
            return stillBusy(detail::statusOf(outcome), tried);
        const BusyWait wait{tried, rule.tries, busyWaitAfter(rule, tried)};
        if (told)
            told(wait);
        if (!waitUnlessStopped(wait.wait, stop, rule.noNewTry))
            return stillBusy(detail::statusOf(outcome), tried, true);
    }
}

} // namespace velmarix::updater
