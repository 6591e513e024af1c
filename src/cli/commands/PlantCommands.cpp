// The plant: the commands that look at or update many converters on the network.

#include "cli/Command.h"

namespace velmarix::cli {

Command scanCommand();
Command pullCommand();
Command auditCommand();
Command rolloutCommand();
Command reportCommand();

std::vector<Command> plantCommands() {
    return {scanCommand(), pullCommand(), auditCommand(), rolloutCommand(), reportCommand()};
}

} // namespace velmarix::cli
