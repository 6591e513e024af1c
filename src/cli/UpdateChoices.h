#pragma once

#include "devicelink/UpdaterCall.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>

namespace velmarix::cli {

// The four boxes of the Update Device dialog's second page, as options of update and rollout:
// each is on unless its option says "no".
QList<QCommandLineOption> updateChoiceOptions();
UpdateOptions updateChoicesFrom(const QCommandLineParser& parser);

} // namespace velmarix::cli
