#pragma once

#include "plant/PlantState.h"

#include <QCommandLineOption>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QTextStream>

namespace velmarix::platform {
class StopSignals;
}

namespace velmarix::cli {

class CliContext;
enum class ExitCode;
struct PlantTarget;

// How a plant command's work ended: every row done, or not.
struct WorkEnd {
    int signal = 0;     // the stop signal that came, 0 when none
    int notDone = 0;    // rows never done (not looked at, not started)
    QString notDoneWhy; // why, when it was not a signal
    bool complete() const { return signal == 0 && notDone == 0; }
};
WorkEnd workEnd(const platform::StopSignals& stopSignals, int notDone, const QString& why = {});

// The last object of a command's JSON: the count of each state it reports, the total, and how
// it ended ("complete", "interrupted", "incomplete").
QJsonObject summaryJson(const StateCounts& counts, const QList<PlantState>& states,
                        const WorkEnd& end);
// One object on one line.
void printJsonLine(QTextStream& out, const QJsonObject& object);

// A configuration's row, as audit and rollout print it: name, address, state and (when there
// is one) the reason; as JSON, and as a line of text without its line feed.
QJsonObject rowJson(const PlantTarget& target, PlantState state, const QString& reason);
QString rowLine(const PlantTarget& target, PlantState state, const QString& reason);

// The --json option of a command that makes or changes one configuration (pull, set), and its
// JSON: the row, with the state `done` when it succeeded or "refused" with the reason, then the
// summary.
const QCommandLineOption& oneRowJsonOption();
void printOneRowJson(CliContext& context, const QString& name, ExitCode exit, PlantState done);

// Says on stderr what was not done and why; the exit code of a run that ended so: 128 and the
// signal when one came, 1 when something else kept rows from being done, else `otherwise`.
ExitCode finishPlantWork(CliContext& context, const WorkEnd& end, const QString& rowsNotDone,
                         ExitCode otherwise);

} // namespace velmarix::cli
