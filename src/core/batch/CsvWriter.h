#pragma once

#include <QString>
#include <QStringList>

namespace velmarix {

// One CSV record as readCsv reads it back: a field holding a comma, a quote, a line break or
// blanks at its ends is quoted, its quotes doubled. Ends with a line feed.
QString csvRecordText(const QStringList& fields);

} // namespace velmarix
