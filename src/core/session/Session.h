#pragma once

#include "session/ProgramState.h"

#include <QString>
#include <optional>

namespace velmarix {

// The language named by `Language_Name` over the built-in texts (see loadLanguage).
void Load_Language(ProgramState& state);

struct SessionOptions {
    // The configurator makes MASTER, PROJECTS and LANGUAGE at every start; the command-line
    // tool only when it creates a configuration.
    bool createWorkingFolders = true;
};

// What start-up leaves to tell the user once, when the window is up (or on standard error).
struct Startup {
    std::optional<QString> notice;
};

// The start-up of the configurator and the tool, in its order: an empty string table, the
// program folder and its working folders, Velmarix.xml, the identity texts, the language, and
// the last configuration while its folder still exists (which sets File_ParGen).
[[nodiscard]] Startup openSession(ProgramState& state, const QString& dirProgram,
                                  SessionOptions options = {});

} // namespace velmarix
