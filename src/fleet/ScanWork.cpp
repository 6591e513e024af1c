/*
 * Probes a list of addresses on worker threads and sums up what was found. Each worker fills the
 * probe of its own row and updates the shared tally; run reads the probes together only after
 * runInParallel has returned, to choose the reasons given in the closing news.
 */
#include "fleet/ScanWork.h"

#include "fleet/ParallelRun.h"
#include "fleet/PlantSummary.h"

#include <QScopeGuard>

#include <utility>

namespace velmarix::fleet {

ScanWork::ScanWork(std::vector<std::uint32_t> addresses, ScanSettings settings)
    : addresses_(std::move(addresses)), settings_(std::move(settings)) {
    probes_.resize(addresses_.size());
    // Stopped with an empty reason is the mark of an address never looked at; a probe that
    // overwrites it may be Stopped too, but with a reason.
    for (std::size_t i = 0; i < addresses_.size(); ++i)
        probes_[i] = Probe{addresses_[i], Probe::Kind::Stopped, {}, {}};
    tally_.total = static_cast<int>(addresses_.size());
}

WorkEnd ScanWork::run(const StopTokens& stop, PlantNews& news) {
    ProbeLimits limits = settings_.limits;
    limits.busy.noNewTry = stop.noNewWork; // a stop asks a busy converter no more
    const ParallelStart threads =
        runInParallel(addresses_.size(), settings_.parallel, NewAddressSpacing, stop.noNewWork,
                      [&](std::size_t i) {
                          bool busy = false; // waiting to ask again
                          // The guard runs however the worker leaves this block, after probes_[i]
                          // is assigned, so each row begun is counted and told once. It is
                          // declared after busy, which it reads.
                          const auto counted = qScopeGuard([&] {
                              ++tally_.done;
                              tally_.found += probes_[i].kind == Probe::Kind::Converter;
                              tally_.waiting -= busy;
                              RowNews ended(i, addresses_[i]);
                              ended.probe = probes_[i];
                              news.row(ended);
                              news.progress(tally_);
                          });
                          // The second argument is the row plus one in 16 bits: row 0 gives 1, and
                          // row 65535 wraps round to 0.
                          probes_[i] =
                              probeAddress(addresses_[i], static_cast<std::uint16_t>(i + 1), limits,
                                           stop.stopRunning, [&](const updater::BusyWait&) {
                                               // Only the first busy answer counts: three of them
                                               // still add 1 to waiting, which the guard takes off
                                               // when the row ends.
                                               if (!std::exchange(busy, true)) {
                                                   ++tally_.waiting;
                                                   news.progress(tally_);
                                               }
                                           });
                      });
    news.threads(threads);
    QString whyNotLooked;
    QString whyBusy;
    for (const Probe& probe : probes_) {
        // The last reason found wins, here and for busy; rows never looked at have none and cannot
        // blank it.
        if (probe.kind == Probe::Kind::Stopped && !probe.reason.isEmpty())
            whyNotLooked = probe.reason;
        if (probe.kind == Probe::Kind::Busy)
            whyBusy = probe.reason;
    }
    const WorkEnd end = endOfLooking(counts(), stop, whyNotLooked, whyBusy);
    news.end(end);
    return end;
}

StateCounts ScanWork::counts() const {
    StateCounts counts;
    for (const Probe& probe : probes_)
        counts.add(stateOf(probe.kind));
    return counts;
}

} // namespace velmarix::fleet
