#include "session/Session.h"

#include "appsettings/SettingsFile.h"
#include "localisation/Language.h"
#include "projects/ProjectFolders.h"

#include <QDir>

namespace velmarix {

void Load_Language(ProgramState& state) {
    loadLanguage(state.Lang_Strings, state.Dir_Language, state.Language_Name);
}

Startup openSession(ProgramState& state, const QString& dirProgram, SessionOptions options) {
    Startup startup;
    state.Lang_Strings = LangStrings();
    // Native separators from the start, so that every path built from it (and handed to the
    // updater) is one kind of path on Windows too.
    state.setProgramFolder(
        QDir::toNativeSeparators(QDir::cleanPath(QDir(dirProgram).absolutePath())));
    if (options.createWorkingFolders)
        state.createWorkingFolders();

    const AppSettingsRead read = readAppSettings(state.Dir_Program);
    state.takeSettings(read.settings);
    startup.stored = read.settings;
    startup.notice = read.notice();

    state.setIdentity();
    Load_Language(state);
    const bool restorable = projectFolderExists(state.Dir_Projects, state.Project_Name);
    state.setActiveProject(restorable ? state.Project_Name : QString());
    return startup;
}

} // namespace velmarix
