#pragma once

#include "image/ImageInspect.h"

#include <QJsonObject>
#include <QTextStream>

namespace velmarix::cli {

// A decoded image as inspect prints it, and as the plant commands print what a converter holds.
QJsonObject imageReportJson(const ImageReport& report);
void printImageReport(QTextStream& out, const ImageReport& report);

// Bytes (Latin-1) for a terminal: control bytes (C0, DEL, C1) and the backslash itself as
// escapes, so nothing in an image can steer the terminal.
QString printableBytes(const QByteArray& bytes);

} // namespace velmarix::cli
