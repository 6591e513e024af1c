#pragma once

#include "common/Status.h"

#include <QByteArray>
#include <QString>

namespace velmarix {

class StagedFiles;

// Module numbers are one byte in the file, so a GSD file holds at most 255 modules.
inline constexpr int MaxGsdModules = 255;

// Modules of at most 64 bytes for one length; none for 0 or less.
long long gsdModuleCount(int length);
// Whether the two lengths fit in one GSD file (hand-edited counts may be anything).
bool gsdLengthsFit(int inputLength, int outputLength);

// The GSD file's text for the given lengths (input = the converter's "Number Byte Out",
// output = its "Number Byte IN"): ASCII, CR LF after every line. Empty when they do not fit.
QByteArray buildGsdText(int inputLength, int outputLength);

// Writes the GSD file to `path`, replacing any file there; lengths that do not fit are an error.
Status Write_GSD_File(const QString& path, int inputLength, int outputLength);
// The same as one of many files written together: staged in `files`, in place at their commit.
Status stageGsdFile(StagedFiles& files, const QString& path, int inputLength, int outputLength);

// The chosen name with ".gsd" appended unless it already ends so, in any case.
QString gsdFileName(const QString& chosen);

} // namespace velmarix
