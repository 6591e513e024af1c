#pragma once

#include "fleet/ConverterAudit.h"
#include "fleet/ConverterProbe.h"
#include "fleet/ConverterUpdate.h"
#include "fleet/ParallelRun.h"
#include "plant/RolloutStages.h"

#include <QString>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stop_token>

namespace velmarix::fleet {

// How a driver stops plant work: the first asks for no new row (Ctrl-C, Stop), the second stops
// the rows running.
struct StopTokens {
    std::stop_token noNewWork;
    std::stop_token stopRunning;
};

// The running total of a piece of plant work, read by drivers at any time (a live line, a
// progress bar).
struct Tally {
    std::atomic<int> total = 0;
    std::atomic<int> done = 0;
    std::atomic<int> running = 0;
    std::atomic<int> waiting = 0; // rows waiting to ask a busy converter again
    std::atomic<int> silent = 0;  // rows waiting to ask a converter that did not answer again
    std::atomic<int> found = 0;   // a scan's converters
    std::atomic<int> differ = 0;  // an audit's converters that differ
    std::atomic<int> failed = 0;  // a rollout's converters that failed
};

// How a piece of plant work ended: every row done, or not.
struct WorkEnd {
    bool stopped = false; // a stop was asked
    int signal = 0;       // the stop signal that asked it, when a signal did (the CLI)
    int notDone = 0;      // rows never done (not looked at, not read, not started)
    QString notDoneWhy;   // why, when it was not a stop
    bool interrupted() const { return stopped || signal != 0; }
    bool complete() const { return !interrupted() && notDone == 0; }
    // For machine output: "complete", "interrupted" or "incomplete".
    QString id() const;
};

// What one row of the work came to, or how far it is: one of probe, audit or outcome when it
// ended; percent (and step) while an update runs.
struct RowNews {
    explicit RowNews(std::size_t at = 0, std::uint32_t where = 0) : index(at), address(where) {}
    std::size_t index = 0; // in the work's own rows
    std::uint32_t address = 0;
    std::optional<Probe> probe;
    std::optional<ConverterAudit> audit;
    std::optional<ConverterOutcome> outcome;
    std::optional<int> percent;
    QString step;
};

// What plant work tells its driver as it runs. row() is called on the work's threads, each
// row's calls in order from one thread; the driver shows, the work decides.
class PlantNews {
public:
    virtual ~PlantNews() = default;
    virtual void row(const RowNews& news) = 0;
    // The running total changed (a row began, waits or ended).
    virtual void progress(const Tally&) {}
    // How the work's threads started: when the system refused some, the work was done by fewer.
    virtual void threads(const ParallelStart&) {}
    // A rollout in stages: stage `index` (from 0) of `stages` starts.
    virtual void stage(int /*index*/, const QList<Stage>& /*stages*/) {}
    // Once, when the work has ended (every row's news before it).
    virtual void end(const WorkEnd&) {}
};

} // namespace velmarix::fleet
