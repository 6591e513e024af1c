#pragma once

#include <QChar>

namespace velmarix::platform {

// The separator this user's spreadsheet expects between the fields of a CSV file it opens with
// a double click: the Windows list separator where it is a semicolon (German, French and many
// other locales), else a comma.
QChar spreadsheetListSeparator();

} // namespace velmarix::platform
