#pragma once

#include "cli/CliContext.h"
#include "fleet/ParallelRun.h"
#include "fleet/PlantNews.h"

namespace velmarix::cli {

// Says on stderr when the system refused some of a run's threads: the work was done, by fewer.
inline void reportThreads(CliContext& context, const fleet::ParallelStart& start) {
    if (start.refused() == 0)
        return;
    context.err << QStringLiteral("%1 of %2 threads could not be started (a system limit); the "
                                  "work ran on %3.")
                       .arg(start.refused())
                       .arg(start.asked)
                       .arg(start.started > 0 ? QStringLiteral("the %1 started").arg(start.started)
                                              : QStringLiteral("one"))
                << Qt::endl;
}

// The news of plant work whose rows a command prints once it has ended: kept is only how its
// threads started, said by report() when the live line is gone.
class ThreadsReport : public fleet::PlantNews {
public:
    explicit ThreadsReport(CliContext& context) : context_(context) {}
    void row(const fleet::RowNews&) override {}
    void threads(const fleet::ParallelStart& start) override { start_ = start; }
    void report() const { reportThreads(context_, start_); }

protected:
    CliContext& context_;

private:
    fleet::ParallelStart start_;
};

} // namespace velmarix::cli
