#pragma once

#include <QString>
#include <optional>

#include "deviceupdate/BusyRetry.h"

namespace velmarix::cli {

class CliContext;
enum class ExitCode;

// What rollout --undo is asked: the run, how many at once, the tries, the output.
struct UndoArguments {
    QString runId;
    int parallel = 8;
    updater::BusyRetry busy;
    updater::AwayRetry away;
    bool json = false;
    QString remaining; // where the converters not put back go, as a file that resumes them
    QString only;      // such a file: only its converters are put back
};

// rollout --undo: every converter the run changed put back as the history says it was before,
// several at a time, as a rollout.
ExitCode runRolloutUndo(CliContext& context, const UndoArguments& arguments);

} // namespace velmarix::cli
