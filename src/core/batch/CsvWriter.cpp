/*
 * Writes CSV records and guards single fields against being read as formulas. The two are separate
 * steps: csvRecordText adds no guard itself.
 */
#include "batch/CsvWriter.h"

namespace velmarix {

namespace {

bool startsAsFormula(QStringView text) {
    return !text.isEmpty() && QStringView(u"=+-@\t\r").contains(text.front());
}

} // namespace

QString spreadsheetSafe(const QString& field) {
    return startsAsFormula(field) ? QLatin1Char('\'') + field : field;
}

QString fromSpreadsheetSafe(const QString& field) {
    // The apostrophe goes only when a formula start follows it: '=1 becomes =1, but 'abc and a
    // lone apostrophe stay.
    return field.startsWith(u'\'') && startsAsFormula(QStringView(field).sliced(1)) ? field.mid(1)
                                                                                    : field;
}

QString csvRecordText(const QStringList& fields, QChar separator) {
    QStringList written;
    for (const QString& field : fields) {
        // A comma is quoted even when the separator is a semicolon, so it does not count when
        // csvSeparatorOf weighs the header.
        const bool quoted =
            field.contains(u',') || field.contains(separator) || field.contains(u'"') ||
            field.contains(u'\n') || field.contains(u'\r') ||
            (!field.isEmpty() && (field.front().isSpace() || field.back().isSpace()));
        written << (quoted
                        ? QLatin1Char('"') + QString(field).replace(u'"', QStringLiteral("\"\"")) +
                              QLatin1Char('"')
                        : field);
    }
    return written.join(separator) + QLatin1Char('\n');
}

} // namespace velmarix
