/*
 * Gives plant commands a common ending: results go out as JSON lines, and the way a run ended
 * becomes its exit code. withSignal adds a stop signal to a WorkEnd, which finishPlantWork then
 * judges and explains on standard error. For a single configuration, printOneRowJson derives the
 * row's state from the command's exit code.
 */
#include "cli/PlantStates.h"

#include "cli/CliContext.h"
#include "cli/Command.h"
#include "fleet/PlantSummary.h"
#include "platform/StopSignals.h"

#include <QJsonDocument>

namespace velmarix::cli {

fleet::WorkEnd withSignal(fleet::WorkEnd end, const platform::StopSignals& stopSignals) {
    end.signal = stopSignals.signal();
    return end;
}

void printJsonLine(QTextStream& out, const QJsonObject& object) {
    out << QJsonDocument(object).toJson(QJsonDocument::Compact) << '\n' << Qt::flush;
}

const QCommandLineOption& oneRowJsonOption() {
    static const QCommandLineOption json(
        QStringLiteral("json"), QStringLiteral("print the outcome as JSON: a row and a summary"));
    return json;
}

// The reason is read from context.lastRefusal, so a refusal must have been recorded there before
// this call.
void printOneRowJson(CliContext& context, const QString& name, ExitCode exit, PlantState done) {
    const PlantState state = exit == ExitCode::Success ? done : PlantState::Refused;
    QJsonObject row{{QStringLiteral("name"), name}, {QStringLiteral("state"), stateId(state)}};
    if (state == PlantState::Refused)
        row.insert(QStringLiteral("reason"), context.lastRefusal);
    printJsonLine(context.out, row);
    StateCounts counts;
    counts.add(state);
    printJsonLine(context.out, fleet::summaryJson(counts, {done, PlantState::Refused}, {}));
}

ExitCode finishPlantWork(CliContext& context, const fleet::WorkEnd& end, const QString& rowsNotDone,
                         ExitCode otherwise) {
    // Rows still buffered go out before the message on the other stream.
    context.out.flush();
    // A signal outranks rows not done: signal 2 gives 130, whatever notDone says.
    if (end.signal != 0) {
        context.err << QStringLiteral("Interrupted (%1): %2.")
                           .arg(fleet::signalName(end.signal), rowsNotDone)
                    << Qt::endl;
        return static_cast<ExitCode>(128 + end.signal);
    }
    if (end.notDone > 0) {
        context.err << QStringLiteral("Not done: %1: %2.").arg(rowsNotDone, end.notDoneWhy)
                    << Qt::endl;
        return ExitCode::Refused;
    }
    return otherwise;
}

} // namespace velmarix::cli
