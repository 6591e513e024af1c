#pragma once

#include "image/ImageInspect.h"
#include "plant/ConverterImage.h"
#include "plant/DifferenceText.h"

#include <QJsonObject>
#include <QTextStream>

namespace velmarix::cli {

// A decoded image as inspect prints it, and as the plant commands print what a converter holds.
QJsonObject imageReportJson(const ImageReport& report);
void printImageReport(QTextStream& out, const ImageReport& report);

} // namespace velmarix::cli
