#pragma once

#include "appsettings/SettingsFile.h"
#include "localisation/LangStrings.h"

#include <QString>

namespace velmarix {

// Where the program keeps its files: the executable's folder and the three working folders.
struct WorkingFolders {
    QString Dir_Program; // the programs (the updater is found here)
    QString Dir_Data;    // Velmarix.xml and the three folders: Dir_Program when portable
    QString Dir_Master;
    QString Dir_Projects;
    QString Dir_Language;         // languages the user adds
    QString Dir_Shipped_Language; // the languages that came with the programs

    // Sets `Dir_Program` and the working folders below `dirData` (the program folder itself
    // when empty: the portable layout).
    void setProgramFolder(const QString& dirProgram, const QString& dirData = {});
    // Where a language's files are looked for, the user's folder first.
    QStringList languageFolders() const;
    // Creates MASTER, PROJECTS and LANGUAGE where missing, one level each; results unchecked.
    void createWorkingFolders() const;
};

// The configuration the steps work on, by name; empty while none is active.
struct ActiveConfiguration {
    QString Project_Name;
};

// The identity texts, copied once from the build settings at start-up. Windows read them here;
// build constants that have no variable of their own (the version, the document code) are read
// from the build settings.
struct IdentityTexts {
    QString Caption_Main;
    QString SW_Code;
    QString SW_Desc;
};

// What Velmarix.xml remembers besides the active configuration's name.
struct RememberedValues {
    QString Last_IP;
    QString Language_Name;
    bool Enable_Internet = false;
    bool Enable_Update = false;
};

// The program-wide state. Owned by whoever runs the program (the configurator, the command-line
// tool, a test) and passed by reference.
struct ProgramState : WorkingFolders, ActiveConfiguration, IdentityTexts, RememberedValues {
    LangStrings Lang_Strings;

    // Makes `name` the active configuration, or none when it is empty.
    void setActiveProject(const QString& name);
    // The active configuration's folder and its settings file, both from `Project_Name` and
    // empty while none is active, so nothing can ever read or write a settings file outside a
    // configuration.
    QString Project_Dir() const;
    QString File_ParGen() const;
    // The identity texts of this build.
    void setIdentity();

    // The one mapping between the state and the five values of Velmarix.xml.
    AppSettings rememberedSettings() const;
    void takeSettings(const AppSettings& settings);
};

} // namespace velmarix
