#pragma once

#include "fleet/PlantNews.h"
#include "plant/PlantState.h"

#include <QCommandLineOption>
#include <QJsonObject>
#include <QString>
#include <QTextStream>

namespace velmarix::platform {
class StopSignals;
}

namespace velmarix::cli {

class CliContext;
enum class ExitCode;

// The work's end with the stop signal that came, if one did.
fleet::WorkEnd withSignal(fleet::WorkEnd end, const platform::StopSignals& stopSignals);

// One object on one line.
void printJsonLine(QTextStream& out, const QJsonObject& object);

// The --json option of a command that makes or changes one configuration (pull, set), and its
// JSON: the row, with the state `done` when it succeeded or "refused" with the reason, then the
// summary.
const QCommandLineOption& oneRowJsonOption();
void printOneRowJson(CliContext& context, const QString& name, ExitCode exit, PlantState done);

// Says on stderr what was not done and why; the exit code of a run that ended so: 128 and the
// signal when one came, 1 when something else kept rows from being done, else `otherwise`.
ExitCode finishPlantWork(CliContext& context, const fleet::WorkEnd& end, const QString& rowsNotDone,
                         ExitCode otherwise);

} // namespace velmarix::cli
