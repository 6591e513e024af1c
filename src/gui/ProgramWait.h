#pragma once

#include <QString>
#include <QStringList>
#include <chrono>

namespace velmarix::gui {

struct ProgramWaitResult {
    enum class Outcome { NotStarted, Ended, StillRunning };
    Outcome outcome = Outcome::NotStarted;
    long long processId = 0;
};

// Starts `program` and waits until it ends or `limit` has passed, leaving a longer-running program
// running. While it waits, the windows keep painting but take no input, and the cursor shows the
// wait. A program that cannot start returns at once.
ProgramWaitResult startProgramAndWait(const QString& program, const QStringList& arguments,
                                      bool hidden, std::chrono::milliseconds limit);

} // namespace velmarix::gui
