/*
 * Compares the converters of a plan with what their configurations build, several at once, and
 * tells PlantNews each row, the progress and the end. The results are sized to the targets
 * beforehand, so item i fills slot i and the order holds whichever ends first.
 */
#include "fleet/AuditWork.h"

#include "fleet/ParallelRun.h"
#include "fleet/PlantSummary.h"

#include <utility>

namespace velmarix::fleet {

AuditWork::AuditWork(QList<PlantTarget> targets, int parallel)
    : targets_(std::move(targets)), parallel_(parallel),
      audits_(static_cast<std::size_t>(targets_.size())) {
    tally_.total = static_cast<int>(targets_.size());
}

WorkEnd AuditWork::run(const StopTokens& stop, PlantNews& news) {
    const ParallelStart threads = runInParallel(
        audits_.size(), parallel_, NewAddressSpacing, stop.noNewWork, [&](std::size_t i) {
            // Read as const because the non-const operator of a QList may detach it.
            const PlantTarget& target = std::as_const(targets_)[static_cast<qsizetype>(i)];
            audits_[i] = auditConverter(target.projectDir, target.address, stop.stopRunning);
            tally_.differ += audits_[i].state == PlantState::Differs;
            ++tally_.done;
            RowNews ended(i, target.address);
            ended.audit = audits_[i];
            news.row(ended);
            news.progress(tally_);
        });
    news.threads(threads);
    QString whyNotLooked;
    QString whyBusy;
    // The last matching target in plan order gives each reason. Slots that were not reached have
    // no reason and are passed over.
    for (const ConverterAudit& audit : audits_) {
        if (audit.state == PlantState::NotLookedAt && !audit.reason.isEmpty())
            whyNotLooked = audit.reason;
        if (audit.state == PlantState::Busy)
            whyBusy = audit.reason;
    }
    const WorkEnd end = endOfLooking(counts(), stop, whyNotLooked, whyBusy);
    news.end(end);
    return end;
}

StateCounts AuditWork::counts() const {
    StateCounts counts;
    for (const ConverterAudit& audit : audits_)
        counts.add(audit.state);
    return counts;
}

} // namespace velmarix::fleet
