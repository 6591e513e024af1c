#pragma once

#include "localisation/LangStrings.h"

#include <QString>

namespace velmarix {

// The program-wide state. Owned by whoever runs the program (the configurator, the command-line
// tool, a test) and passed by reference.
struct ProgramState {
    LangStrings Lang_Strings;

    QString Dir_Program;
    QString Dir_Master;
    QString Dir_Projects;
    QString Dir_Language;

    QString Project_Name;
    QString Project_Dir;
    QString File_ParGen;

    QString Caption_Main;
    QString SW_Code;
    QString SW_Desc;

    QString Last_IP;
    QString Language_Name;
    bool Enable_Internet = false;
    bool Enable_Update = false;

    // Sets `Dir_Program` and the three working folders below it.
    void setProgramFolder(const QString& dirProgram);
    // Creates MASTER, PROJECTS and LANGUAGE where missing, one level each; results unchecked.
    void createWorkingFolders() const;
    // `File_ParGen` follows `Project_Dir`; empty while no configuration is active, so nothing
    // can ever read or write a settings file outside a configuration.
    void Set_Files();
    // Makes `name` the active configuration, or none when it is empty.
    void setActiveProject(const QString& name);
    // The identity texts of this build.
    void setIdentity();
};

} // namespace velmarix
