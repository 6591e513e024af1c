#pragma once

#include "fleet/ConverterAudit.h"
#include "fleet/PlantNews.h"
#include "fleet/PlantPace.h"
#include "fleet/PlantPlan.h"
#include "plant/PlantState.h"

#include <vector>

namespace velmarix::fleet {

// Whether the converters of a plan hold what their configurations build now, several compared
// at once.
class AuditWork {
public:
    explicit AuditWork(QList<PlantTarget> targets, int parallel = AuditParallel);

    WorkEnd run(const StopTokens& stop, PlantNews& news);

    const Tally& tally() const { return tally_; }
    const QList<PlantTarget>& targets() const { return targets_; }
    // In the order of the targets; those never looked at are NotLookedAt.
    const std::vector<ConverterAudit>& audits() const { return audits_; }
    StateCounts counts() const;

private:
    QList<PlantTarget> targets_;
    int parallel_;
    std::vector<ConverterAudit> audits_;
    Tally tally_;
};

} // namespace velmarix::fleet
