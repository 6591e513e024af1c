#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <cstdint>

namespace velmarix {

// A converter a scan found: where it answered and the image it served.
struct ScannedConverter {
    std::uint32_t address = 0;
    QByteArray image;
};

// The converters as a batch file that batch takes as it is: the batch columns plus `address`,
// names from the station names (see configurationNamesFor), what a spreadsheet would run made
// harmless; give them in address order. `toTerminal` shows control characters as "?".
QString scanCsvText(const QList<ScannedConverter>& converters, bool toTerminal);

// The name proposed for such a file: "plant-<range>-<date>.csv", the range scanned as typed
// with what a file name may not hold ("/" of 10.0.0.0/24) as "_"; "plant-<date>.csv" without.
QString scanCsvFileName(const QString& range, const QDate& date);

} // namespace velmarix
