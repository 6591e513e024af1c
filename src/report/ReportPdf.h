#pragma once

#include "common/Status.h"
#include "report/ReportHtml.h"

#include <QByteArray>

namespace velmarix::report {

// The report as a PDF made by Qt's own writer: A4, each page headed with the report's title,
// the plant and the date, and numbered "page n of m" at its foot. Needs a QGuiApplication (the
// fonts).
Result<QByteArray> reportPdf(const ReportData& data, const LangStrings& texts,
                             const ReportLook& look);

} // namespace velmarix::report
