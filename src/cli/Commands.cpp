/*
 * Joins the command groups into one list, built on the first call and kept until the program ends,
 * so references to its commands stay good.
 */
#include "cli/Command.h"

namespace velmarix::cli {

const std::vector<Command>& allCommands() {
    static const std::vector<Command> all = [] {
        std::vector<Command> commands;
        for (auto group :
             {projectCommands, batchCommands, imageCommands, gsdCommands, deviceCommands,
              plantCommands, historyCommands, versionCommands, langCommands, settingsCommands})
            for (Command& command : group())
                commands.push_back(std::move(command));
        return commands;
    }();
    return all;
}

} // namespace velmarix::cli
