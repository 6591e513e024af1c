#pragma once

#include "CliContext.h"
#include "fleet/ParallelRun.h"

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

} // namespace velmarix::cli
