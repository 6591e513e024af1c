#pragma once

#include "common/Status.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace velmarix {

// The fixed English message for a step that needs a configuration when none is valid; it is
// not one of the translated texts.
inline constexpr const char* ProjectNotValidMessage = "Error! Project not Valid";

// Whether `name` names one folder: not empty, not "." or "..", no path separator, not a name our
// writers give what they are still making. Names from the settings file or the command line must
// pass this before they become paths.
bool isProjectFolderName(const QString& name);

// Whether a new configuration may take `name`: a folder name that also holds none of the
// characters Windows refuses, does not end with a dot or a blank, and is no Windows device
// name (CON, NUL, COM1, ...), so configurations can move between machines.
bool isValidNewProjectName(const QString& name);

// The rule for a new configuration's name, wherever one is made (the main window, batch, pull,
// the Plant window): refused with text 45 (empty), 43 (not a name a new configuration may take)
// or 44 (there is a configuration of that name in `dirProjects`); success when it may be made.
Status checkNewConfigurationName(const QString& dirProjects, const QString& name);

// Whether `name` is a folder name and that folder exists in `dirProjects`.
bool projectFolderExists(const QString& dirProjects, const QString& name);

// The communication settings file of the configuration in `projectDir`.
QString parGenPath(const QString& projectDir);

// Creates `dirProjects`/`name` and its `bin` folder (made under a hidden name and put in place
// whole), or refuses the name by checkNewConfigurationName, or with text 43 when the file system
// refuses it.
Status createProjectFolder(const QString& dirProjects, const QString& name);

// The configuration folders in `dirProjects`, in the file system's order; hidden and system
// entries, files, "." and "..", and the folders our writers are still making are left out.
QStringList Load_Existing_Configuration(const QString& dirProjects);

// The first entry equal to `name` ignoring ASCII case, or -1.
int Search_Open_Conf(const QStringList& names, const QString& name);

} // namespace velmarix
