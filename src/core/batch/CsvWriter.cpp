/*
 * Turns a list of fields into one CSV line, quoting just those whose plain text could be split,
 * misread or trimmed.
 */
#include "batch/CsvWriter.h"

namespace velmarix {

QString csvRecordText(const QStringList& fields) {
    QStringList written;
    for (const QString& field : fields) {
        const bool quoted =
            field.contains(u',') || field.contains(u'"') || field.contains(u'\n') ||
            field.contains(u'\r') ||
            (!field.isEmpty() && (field.front().isSpace() || field.back().isSpace()));
        // replace() changes its string in place, so it works on a copy: `a"b` becomes `"a""b"`.
        written << (quoted
                        ? QLatin1Char('"') + QString(field).replace(u'"', QStringLiteral("\"\"")) +
                              QLatin1Char('"')
                        : field);
    }
    return written.join(u',') + QLatin1Char('\n');
}

} // namespace velmarix
