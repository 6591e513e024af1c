#include "session/Session.h"

#include "appsettings/SettingsFile.h"
#include "localisation/Language.h"
#include "projects/ProjectFolders.h"

#include "common/CommitRecord.h"
#include "common/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace velmarix {

void Load_Language(ProgramState& state) {
    loadLanguage(state.Lang_Strings, state.languageFolders(), state.Language_Name);
}

QString dataFolderFor(const QString& dirProgram, const QString& systemDataFolder) {
    const bool systemInstall =
        QFileInfo::exists(joinPath(dirProgram, QString::fromLatin1(SystemInstallMarker)));
    if (!systemInstall && QFileInfo(dirProgram).isWritable())
        return dirProgram;
    QString data = systemDataFolder.isEmpty()
                       ? QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
                       : systemDataFolder;
    QDir().mkpath(data);
    return QDir::toNativeSeparators(QDir::cleanPath(data));
}

Startup openSession(ProgramState& state, const QString& dirProgram, SessionOptions options) {
    Startup startup;
    state.Lang_Strings = LangStrings();
    // Native separators from the start, so that every path built from it (and handed to the
    // updater) is one kind of path on Windows too.
    const QString program =
        QDir::toNativeSeparators(QDir::cleanPath(QDir(dirProgram).absolutePath()));
    state.setProgramFolder(program, dataFolderFor(program, options.systemDataFolder));
    if (options.createWorkingFolders)
        state.createWorkingFolders();
    // A batch or pull killed half-way is finished or undone before anything reads the
    // configurations.
    recoverCommits(state.Dir_Projects);

    const AppSettingsRead read = readAppSettings(state.Dir_Data);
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
