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
};

// Reads CSV text (RFC 4180): fields separated by commas, records by CR LF, LF or CR; a field in
// double quotes may hold commas, line breaks and doubled quotes. Blank lines are passed over. A
// failure names the line: a quote left open, or text after a closing quote.
Result<QList<CsvRecord>> readCsv(QStringView text);

// The text of a CSV file: UTF-8, with or without a byte-order mark. Bytes that are not UTF-8 are
// an error, not guessed at.
Result<QString> decodeCsvBytes(const QByteArray& bytes);

} // namespace velmarix
