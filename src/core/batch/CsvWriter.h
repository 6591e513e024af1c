#pragma once

#include <QString>
#include <QStringList>

namespace velmarix {

// One CSV record as readCsv reads it back: fields apart by `separator` (a comma, or the
// semicolon a spreadsheet in many locales expects); a field holding a comma, the separator, a
// quote, a line break or blanks at its ends is quoted, its quotes doubled. Ends with a line
// feed.
QString csvRecordText(const QStringList& fields, QChar separator = u',');

// A text field a spreadsheet will not take for a formula: one that starts with "=", "+", "-",
// "@", a tab or a carriage return gets a leading apostrophe (the usual guard against CSV
// injection). fromSpreadsheetSafe reads such a field back to the text it was.
QString spreadsheetSafe(const QString& field);
QString fromSpreadsheetSafe(const QString& field);

} // namespace velmarix
