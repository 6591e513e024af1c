#pragma once

#include "common/Status.h"
#include "deviceupdate/BusyRetry.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

namespace velmarix::cli {

// --busy-tries N of the plant commands that read or send: how often a converter that answers
// busy is asked in all; the waits between are the rule's own.
const QCommandLineOption& busyTriesOption();
Result<updater::BusyRetry> busyRetryFrom(const QCommandLineParser& parser);

// --retries N of the commands that update converters: how often a transfer the converter did
// not answer at all is asked for again; the waits between are the rule's own.
const QCommandLineOption& retriesOption();
Result<updater::AwayRetry> awayRetryFrom(const QCommandLineParser& parser);

} // namespace velmarix::cli
