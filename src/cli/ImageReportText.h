#pragma once

#include "image/ImageInspect.h"
#include "plant/ConverterImage.h"

#include <QJsonObject>
#include <QTextStream>

namespace velmarix {
class LangStrings;
}

namespace velmarix::cli {

// A decoded image as inspect prints it, and as the plant commands print what a converter holds.
QJsonObject imageReportJson(const ImageReport& report);
void printImageReport(QTextStream& out, const ImageReport& report);

// A setting that differs, in the Set Communication dialog's words with both values:
// `IP ADDRESS: configuration "10.0.0.7", converter "10.0.0.8"`.
QString differenceText(const UserFieldDifference& field, const LangStrings& texts);

// Bytes (Latin-1) for a terminal: control bytes (C0, DEL, C1) and the backslash itself as
// escapes, so nothing in an image can steer the terminal.
QString printableBytes(const QByteArray& bytes);

} // namespace velmarix::cli
