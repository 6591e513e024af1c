/*
 * Derives the program's paths from a program folder, a data folder and a configuration name, and
 * moves the remembered values in and out of the state. setProgramFolder comes first: the folder
 * list, the folder creation and the configuration's paths build on what it stored.
 */
#include "session/ProgramState.h"

#include "common/BuildSettings.h"
#include "common/Paths.h"
#include "projects/ProjectFolders.h"

#include <QDir>

namespace velmarix {

void WorkingFolders::setProgramFolder(const QString& dirProgram, const QString& dirData) {
    Dir_Program = dirProgram;
    Dir_Data = dirData.isEmpty() ? dirProgram : dirData;
    Dir_Master = joinPath(Dir_Data, QStringLiteral("MASTER"));
    Dir_Projects = joinPath(Dir_Data, QStringLiteral("PROJECTS"));
    Dir_Language = joinPath(Dir_Data, QStringLiteral("LANGUAGE"));
    Dir_Shipped_Language = joinPath(Dir_Program, QStringLiteral("LANGUAGE"));
}

QStringList WorkingFolders::languageFolders() const {
    // In the portable layout both paths are the same, and one entry keeps the folder from being
    // searched twice.
    if (Dir_Shipped_Language == Dir_Language)
        return {Dir_Language};
    return {Dir_Language, Dir_Shipped_Language};
}

// mkdir makes a single level, so Dir_Data must already exist. It also returns false for a folder
// that is already there.
void WorkingFolders::createWorkingFolders() const {
    for (const QString& folder : {Dir_Master, Dir_Projects, Dir_Language})
        QDir().mkdir(folder);
}

void ProgramState::setActiveProject(const QString& name) {
    Project_Name = name;
}

QString ProgramState::Project_Dir() const {
    return Project_Name.isEmpty() ? QString() : joinPath(Dir_Projects, Project_Name);
}

QString ProgramState::File_ParGen() const {
    return Project_Name.isEmpty() ? QString() : parGenPath(Project_Dir());
}

void ProgramState::setIdentity() {
    Caption_Main = QString::fromUtf8(build::Caption_Main);
    SW_Code = QString::fromUtf8(build::SW_Code);
    SW_Desc = QString::fromUtf8(build::SW_Desc);
}

AppSettings ProgramState::rememberedSettings() const {
    // Filled by position: the order must match the fields of AppSettings, and swapping the two
    // flags would still compile.
    return AppSettings{Project_Name, Last_IP, Language_Name, Enable_Internet, Enable_Update};
}

// The name is taken unchecked; openSession afterwards clears it when its folder is gone.
void ProgramState::takeSettings(const AppSettings& settings) {
    Project_Name = settings.Project_Name;
    Last_IP = settings.Last_IP;
    Language_Name = settings.Language_Name;
    Enable_Internet = settings.Enable_Internet;
    Enable_Update = settings.Enable_Update;
}

} // namespace velmarix
