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
    // Where a system install keeps the user's files; the user's data folder of the platform
    // (QStandardPaths::AppLocalDataLocation) when empty. Tests give their own.
    QString systemDataFolder;
};

// The name of the file that marks a system install (a package): beside the programs, it sends
// Velmarix.xml, MASTER, PROJECTS and added languages to the user's data folder.
inline constexpr const char* SystemInstallMarker = "velmarix-system-install";

// Where the user's files live for programs in `dirProgram`: the program folder itself (the
// portable layout) unless it is a system install or cannot be written.
QString dataFolderFor(const QString& dirProgram, const QString& systemDataFolder = {});

// What start-up leaves behind besides the state.
struct Startup {
    // To tell the user once, when the window is up (or on standard error).
    std::optional<QString> notice;
    // The values as Velmarix.xml holds them, before a configuration whose folder is gone is
    // dropped (defaults where the file could not be read).
    AppSettings stored;
};

// The start-up of the configurator and the tool, in its order: an empty string table, the
// program folder and its working folders, Velmarix.xml, the identity texts, the language, and
// the last configuration while its folder still exists (which sets File_ParGen).
[[nodiscard]] Startup openSession(ProgramState& state, const QString& dirProgram,
                                  SessionOptions options = {});

} // namespace velmarix
