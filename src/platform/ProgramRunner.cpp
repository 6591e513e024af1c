// What starting a program means on every system; each twin (ProgramRunnerPosix.cpp,
// ProgramRunnerWindows.cpp) starts and watches it in its own terms.

#include "platform/ProgramRunner.h"

namespace velmarix::platform {

std::optional<ProgramRunner> ProgramRunner::start(const QString& program,
                                                  const QStringList& arguments, bool hidden) {
    return spawn(program, arguments, hidden, true);
}

std::optional<ProgramRunner> ProgramRunner::startInOurGroup(const QString& program,
                                                            const QStringList& arguments) {
    return spawn(program, arguments, true, false);
}

} // namespace velmarix::platform
