/*
 * Defines the options --busy-tries and --retries and turns what the user typed into the rules that
 * pace repeated requests. Each option has a pair of functions: one gives the option to register
 * with the parser, the other reads its value back and checks the range. The defaults and waits in
 * the help come from a default-built rule, so help and behaviour stay in step.
 */
#include "cli/BusyTries.h"

namespace velmarix::cli {

namespace {

// Used by both the help text and the range check, so the two cannot disagree.
constexpr int kMostTries = 20;
constexpr int kMostRetries = 10;

} // namespace

const QCommandLineOption& busyTriesOption() {
    static const QCommandLineOption option(
        QStringLiteral("busy-tries"),
        QStringLiteral("ask a converter that answers busy N times in all (1-%1, default %2), "
                       "waiting %3 at first, twice as long each time, at most %4")
            .arg(kMostTries)
            .arg(updater::BusyRetry{}.tries)
            .arg(updater::secondsText(updater::BusyRetry{}.firstWait),
                 updater::secondsText(updater::BusyRetry{}.longestWait)),
        QStringLiteral("N"), QString::number(updater::BusyRetry{}.tries));
    return option;
}

// Without the option, value() gives the option's own default as text, which goes through the same
// check.
Result<updater::BusyRetry> busyRetryFrom(const QCommandLineParser& parser) {
    bool isNumber = false;
    const int tries = parser.value(busyTriesOption()).toInt(&isNumber);
    if (!isNumber || tries < 1 || tries > kMostTries)
        return Status::failure(
            QStringLiteral("--busy-tries takes a number from 1 to %1").arg(kMostTries));
    updater::BusyRetry rule;
    rule.tries = tries;
    return rule;
}

const QCommandLineOption& retriesOption() {
    static const QCommandLineOption option(
        QStringLiteral("retries"),
        QStringLiteral("ask a converter that does not answer at a transfer's start N times more "
                       "(0-%1, default %2; 0: none), waiting %3 at first, twice as long each "
                       "time, at most %4")
            .arg(kMostRetries)
            .arg(updater::AwayRetry{}.retries)
            .arg(updater::secondsText(updater::AwayRetry{}.firstWait),
                 updater::secondsText(updater::AwayRetry{}.longestWait)),
        QStringLiteral("N"), QString::number(updater::AwayRetry{}.retries));
    return option;
}

Result<updater::AwayRetry> awayRetryFrom(const QCommandLineParser& parser) {
    bool isNumber = false;
    const int retries = parser.value(retriesOption()).toInt(&isNumber);
    // toInt gives 0 for text that is no number, and 0 is valid here, so isNumber alone keeps
    // "--retries abc" from passing as no retries.
    if (!isNumber || retries < 0 || retries > kMostRetries)
        return Status::failure(
            QStringLiteral("--retries takes a number from 0 to %1").arg(kMostRetries));
    updater::AwayRetry rule;
    rule.retries = retries;
    return rule;
}

} // namespace velmarix::cli
