#pragma once

#include "common/Status.h"

#include <QByteArray>
#include <QString>

namespace velmarix {

// The GSD file's text for the given lengths (input = the converter's "Number Byte Out",
// output = its "Number Byte IN"): ASCII, CR LF after every line.
QByteArray buildGsdText(int inputLength, int outputLength);

// Writes the GSD file to `path`, replacing any file there.
Status Write_GSD_File(const QString& path, int inputLength, int outputLength);

// The chosen name with ".gsd" appended unless it already ends so, in any case.
QString gsdFileName(const QString& chosen);

} // namespace velmarix
