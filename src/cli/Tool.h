#pragma once

#include "cli/Command.h"

#include <QString>
#include <QStringList>

namespace velmarix::platform {
class StandardStreams;
}

namespace velmarix::cli {

// The tool, given its arguments (without the program's name): the tool's own options, then the
// command named, parsed and run; everything but the final check that the output arrived.
ExitCode runTool(QStringList args, platform::StandardStreams& streams);

// Why standard output could not write, in the words of the moment it failed (errno is long gone
// by the time the program ends); empty when it could.
QString writeFailure(platform::StandardStreams& streams);

} // namespace velmarix::cli
