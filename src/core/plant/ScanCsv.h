#pragma once

#include <QByteArray>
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

} // namespace velmarix
