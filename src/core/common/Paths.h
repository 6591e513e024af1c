#pragma once

#include <QString>

namespace velmarix {

// Joins a folder and a name with the platform's separator; folders carry no trailing separator.
QString joinPath(const QString& folder, const QString& name);

} // namespace velmarix
