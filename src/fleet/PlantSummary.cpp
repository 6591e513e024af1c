#include "fleet/PlantSummary.h"

#include "common/Ipv4Text.h"
#include "platform/StopSignals.h"

#include <csignal>

namespace velmarix::fleet {

QString WorkEnd::id() const {
    return complete()      ? QStringLiteral("complete")
           : interrupted() ? QStringLiteral("interrupted")
                           : QStringLiteral("incomplete");
}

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

QJsonObject summaryJson(const StateCounts& counts, const QList<PlantState>& states,
                        const WorkEnd& end) {
    QJsonObject each;
    for (const PlantState state : states)
        each.insert(stateId(state), counts[state]);
    QJsonObject summary{{QStringLiteral("summary"), each},
                        {QStringLiteral("total"), counts.total()},
                        {QStringLiteral("ended"), end.id()}};
    if (end.signal != 0)
        summary.insert(QStringLiteral("signal"), signalName(end.signal));
    return summary;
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

WorkEnd endOfLooking(const StateCounts& counts, const StopTokens& stop, const QString& whyNotLooked,
                     const QString& whyBusy) {
    WorkEnd end;
    end.stopped = stop.noNewWork.stop_requested();
    end.notDone = counts[PlantState::NotLookedAt] + counts[PlantState::Busy];
    end.notDoneWhy = whyNotLooked.isEmpty() ? whyBusy : whyNotLooked;
    return end;
}

} // namespace velmarix::fleet
