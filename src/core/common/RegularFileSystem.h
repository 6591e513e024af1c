#pragma once

// What the reader of regular files (RegularFile.cpp) shares with its twins, RegularFilePosix.cpp
// and RegularFileWindows.cpp, each of which opens a regular file in its system's own terms. Only
// the reader and its twins include this.

#include "common/Status.h"

#include <QString>

namespace velmarix::regularfile {

Status notRegular(const QString& path);

} // namespace velmarix::regularfile
