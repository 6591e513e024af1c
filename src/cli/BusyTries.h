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

} // namespace velmarix::cli
