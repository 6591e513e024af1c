#include "BusyTries.h"

namespace velmarix::cli {

namespace {

constexpr int kMostTries = 20;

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

} // namespace velmarix::cli
