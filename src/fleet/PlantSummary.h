#pragma once

#include "fleet/PlantNews.h"
#include "fleet/PlantPlan.h"
#include "plant/PlantState.h"

#include <QJsonObject>
#include <QList>
#include <QString>

namespace velmarix::fleet {

// The stop signal's name, for people and machine output alike ("Ctrl-C", "SIGTERM").
QString signalName(int number);

// The last object of a plant command's JSON: the count of each state it reports, the total, and
// how it ended ("complete", "interrupted", "incomplete").
QJsonObject summaryJson(const StateCounts& counts, const QList<PlantState>& states,
                        const WorkEnd& end);

// A configuration's row, as audit and rollout report it: name, address, state and (when there
// is one) the reason; as JSON, and as a line of text without its line feed.
QJsonObject rowJson(const PlantTarget& target, PlantState state, const QString& reason);
QString rowLine(const PlantTarget& target, PlantState state, const QString& reason);

// The end of work whose rows ended in these states: a busy converter was there but not read, so
// the work did not see all it was asked to, as a row never looked at. `whyNotLooked` is a
// reason a row was not looked at (of this machine's: no socket), `whyBusy` a busy row's.
WorkEnd endOfLooking(const StateCounts& counts, const StopTokens& stop, const QString& whyNotLooked,
                     const QString& whyBusy);

} // namespace velmarix::fleet
