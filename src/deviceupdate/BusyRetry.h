#pragma once

#include "common/Status.h"
#include "tftp/TftpClient.h"

#include <QString>
#include <chrono>
#include <functional>
#include <stop_token>
#include <utility>

namespace velmarix {
class LangStrings;
}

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

// How a transfer the converter did not answer at all is asked for again (it is restarting, a
// cable is being moved): `retries` more tries at most (0: none), the first after `firstWait`,
// each next twice as long, none longer than `longestWait`. The default (after 2, 4 and 8 s,
// each try waiting its own first answer) outlasts a converter's restart. Only a transfer of
// which nothing moved counts: silence once it moved, and every answer but "busy", stay final.
// A rollout and the Plant window's update ask again so; the updater program does not.
struct AwayRetry {
    int retries = 3;
    std::chrono::milliseconds firstWait{2000};
    std::chrono::milliseconds longestWait{8000};
    // How long each try waits for the converter's first answer.
    std::chrono::milliseconds firstAnswer = tftp::ClientLimits{}.firstAnswer;
};

// A wait before the next try, for a live line.
struct BusyWait {
    int tried = 0; // tries so far, each answered busy (silent: each unanswered)
    int tries = 0; // tries in all
    std::chrono::milliseconds wait{0};
    bool silent = false; // the converter did not answer, rather than answering busy
};
using BusyNotice = std::function<void(const BusyWait&)>;

// The waits of one converter's run, by why: what its row says of them.
struct RetryCount {
    int busy = 0;
    int silent = 0;
    void add(const BusyWait& wait) { ++(wait.silent ? silent : busy); }
    int total() const { return busy + silent; }
};

// The wait after try `tried` (1 for the first) was answered busy.
std::chrono::milliseconds busyWaitAfter(const BusyRetry& rule, int tried);
// The wait after retry `retried` (0: the first try) went unanswered.
std::chrono::milliseconds awayWaitAfter(const AwayRetry& rule, int retried);

// "0.5 s", "4 s"
QString secondsText(std::chrono::milliseconds wait);

// "busy; trying again in 1 s (try 3 of 7)"; silent: "not answering; trying again in 2 s (try
// 2 of 4)"
QString busyWaitText(const BusyWait& wait);

// "retries: 2; no answer at first", in the user's language; empty when there were none.
QString retriesText(const RetryCount& count, const LangStrings& texts);

// The failure of a transfer still busy after `tries` tries: the last answer and the count;
// `stopped` when a stop ended the wait before the next.
Status stillBusy(const Status& lastBusy, int tries, bool stopped = false);
// The same of a transfer still unanswered after `tries` tries.
Status stillAway(const Status& lastSilence, int tries, bool stopped = false);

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

// whileBusy, and besides: while the converter does not answer at all and nothing of the
// transfer moved, again after the waits of `away`, at most away.retries more times. `attempt`
// takes a flag it sets once anything of the transfer moves. Each rule keeps its own count and
// bound; the busy rule's noNewTry ends these waits too. Still unanswered after the last retry,
// or stopped while it waited: a failure naming the count of tries.
template <typename Attempt>
auto whileBusyOrAway(const BusyRetry& busy, const AwayRetry& away, const std::stop_token& stop,
                     const BusyNotice& told, Attempt attempt)
    -> decltype(attempt(std::declval<bool&>())) {
    int busyTries = 0;
    int silentTries = 0;
    for (;;) {
        bool moved = false;
        auto outcome = attempt(moved);
        if (outcome.ok() || stop.stop_requested())
            return outcome;
        const Status& failure = detail::statusOf(outcome);
        BusyWait wait;
        if (tftp::isBusyRefusal(failure)) {
            if (++busyTries >= busy.tries)
                return stillBusy(failure, busyTries);
            wait = {busyTries, busy.tries, busyWaitAfter(busy, busyTries)};
        } else if (!moved && tftp::isUnanswered(failure) && away.retries > 0) {
            if (++silentTries > away.retries)
                return stillAway(failure, silentTries);
            wait = {silentTries, away.retries + 1, awayWaitAfter(away, silentTries - 1), true};
        } else {
            return outcome;
        }
        if (told)
            told(wait);
        if (!waitUnlessStopped(wait.wait, stop, busy.noNewTry))
            return wait.silent ? stillAway(failure, silentTries, true)
                               : stillBusy(failure, busyTries, true);
    }
}

// Runs `attempt` (one that ends answered or not, as a ping does) and, while `silent` says its
// outcome went unanswered, again after the waits of `away`, at most away.retries more times,
// telling each wait. `noNewTry` or `stop` end a wait at once. The last outcome, and the tries.
template <typename Attempt, typename Silent>
auto whileSilent(const AwayRetry& away, const std::stop_token& stop,
                 const std::stop_token& noNewTry, const BusyNotice& told, Attempt attempt,
                 Silent silent) -> std::pair<decltype(attempt()), int> {
    for (int tries = 1;; ++tries) {
        auto outcome = attempt();
        if (!silent(outcome) || tries > away.retries || stop.stop_requested())
            return {std::move(outcome), tries};
        BusyWait wait{tries, away.retries + 1, awayWaitAfter(away, tries - 1), true};
        if (told)
            told(wait);
        if (!waitUnlessStopped(wait.wait, stop, noNewTry))
            return {std::move(outcome), tries};
    }
}

} // namespace velmarix::updater
