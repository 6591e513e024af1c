#pragma once

#include <QString>

namespace velmarix {

// Joins a folder and a name with the platform's separator; folders carry no trailing separator.
QString joinPath(const QString& folder, const QString& name);

// Whether `name` is one entry of a folder: not empty, not "." or "..", no path separator of any
// platform, no NUL. Names from files or the command line must pass this before they become paths.
bool isSingleFileName(const QString& name);

// Whether `name` fits in one folder entry on the file systems the configurator runs on (255
// bytes in the file system's encoding).
bool fitsFileNameLimit(const QString& name);

} // namespace velmarix
