#pragma once

#include "common/Status.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

namespace velmarix {

// One record of a CSV file and the line it starts on.
struct CsvRecord {
    int line = 0;
    QStringList fields;
    QList<bool> quoted; // for each field, whether it stood in double quotes
    bool isQuoted(qsizetype field) const { return quoted.value(field, false); }
};

// A batch has eight columns and a plant far fewer converters than this; the bounds keep a file
// of commas or of short lines from costing many times its size in memory.
inline constexpr qsizetype MaxCsvFields = 64;
inline constexpr qsizetype MaxCsvRows = 100'000; // records after the header
// A plant file holds a line per converter; a plant's worth is far below this.
inline constexpr qint64 MaxCsvFileBytes = 64 << 20;

// Reads CSV text (RFC 4180): fields separated by commas, records by CR LF, LF or CR; a field in
// double quotes may hold commas, line breaks and doubled quotes. Blank lines are passed over.
// The header line tells the separator: one holding more semicolons than commas outside quotes
// makes the semicolon the separator (what a spreadsheet in a German or French locale saves). A
// failure names the line: a quote left open, text after a closing quote, a record of more than
// MaxCsvFields fields, or more than MaxCsvRows records after the first.
Result<QList<CsvRecord>> readCsv(QStringView text);

// The separator of CSV text, as its first line tells it: ';' or ','.
QChar csvSeparatorOf(QStringView text);

// The records of the CSV file at `path`: a regular file of at most `maxBytes`, decoded and read
// as below.
Result<QList<CsvRecord>> readCsvFile(const QString& path, qint64 maxBytes);

// The text of a CSV file: UTF-8, with or without a byte-order mark. Bytes that are not UTF-8 are
// an error, not guessed at (a code page can only be guessed), which names the spreadsheet's
// format that saves UTF-8.
Result<QString> decodeCsvBytes(const QByteArray& bytes);

} // namespace velmarix
