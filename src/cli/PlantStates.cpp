#include "PlantStates.h"

#include "CliContext.h"
#include "Command.h"
#include "PlantPlan.h"
#include "common/Ipv4Text.h"
#include "platform/StopSignals.h"

#include <QJsonDocument>

#include <csignal>

namespace velmarix::cli {

namespace {

QString signalName(int number) {
    switch (number) {
    case SIGINT:
        return QStringLiteral("Ctrl-C");
    case SIGTERM:
        return QStringLiteral("SIGTERM");
#ifdef _WIN32
    case SIGBREAK:
        return QStringLiteral("Ctrl-Break");
    case platform::kHangupSignal:
        return QStringLiteral("console closed");
#else
    case SIGHUP:
        return QStringLiteral("SIGHUP");
#endif
    default:
        return QStringLiteral("signal %1").arg(number);
    }
}

} // namespace

WorkEnd workEnd(const platform::StopSignals& stopSignals, int notDone, const QString& why) {
    return {stopSignals.signal(), notDone, why};
}

QJsonObject summaryJson(const StateCounts& counts, const QList<PlantState>& states,
                        const WorkEnd& end) {
    QJsonObject each;
    for (const PlantState state : states)
        each.insert(stateId(state), counts[state]);
    QJsonObject summary{{QStringLiteral("summary"), each},
                        {QStringLiteral("total"), counts.total()},
                        {QStringLiteral("ended"), end.complete() ? QStringLiteral("complete")
                                                  : end.signal != 0
                                                      ? QStringLiteral("interrupted")
                                                      : QStringLiteral("incomplete")}};
    if (end.signal != 0)
        summary.insert(QStringLiteral("signal"), signalName(end.signal));
    return summary;
}

void printJsonLine(QTextStream& out, const QJsonObject& object) {
    out << QJsonDocument(object).toJson(QJsonDocument::Compact) << '\n' << Qt::flush;
}

QJsonObject rowJson(const PlantTarget& target, PlantState state, const QString& reason) {
    QJsonObject row{{QStringLiteral("name"), target.name},
                    {QStringLiteral("address"), dottedText(target.address)},
                    {QStringLiteral("state"), stateId(state)}};
    if (!reason.isEmpty())
        row.insert(QStringLiteral("reason"), reason);
    return row;
}

QString rowLine(const PlantTarget& target, PlantState state, const QString& reason) {
    return QStringLiteral("%1  %2  %3")
        .arg(target.name, dottedText(target.address), stateText(state, reason));
}

const QCommandLineOption& oneRowJsonOption() {
    static const QCommandLineOption json(
        QStringLiteral("json"), QStringLiteral("print the outcome as JSON: a row and a summary"));
    return json;
}

void printOneRowJson(CliContext& context, const QString& name, ExitCode exit, PlantState done) {
    const PlantState state = exit == ExitCode::Success ? done : PlantState::Refused;
    QJsonObject row{{QStringLiteral("name"), name}, {QStringLiteral("state"), stateId(state)}};
    if (state == PlantState::Refused)
        row.insert(QStringLiteral("reason"), context.lastRefusal);
    printJsonLine(context.out, row);
    StateCounts counts;
    counts.add(state);
    printJsonLine(context.out, summaryJson(counts, {done, PlantState::Refused}, {}));
}

ExitCode finishPlantWork(CliContext& context, const WorkEnd& end, const QString& rowsNotDone,
                         ExitCode otherwise) {
    context.out.flush();
    if (end.signal != 0) {
        context.err
            << QStringLiteral("Interrupted (%1): %2.").arg(signalName(end.signal), rowsNotDone)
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
