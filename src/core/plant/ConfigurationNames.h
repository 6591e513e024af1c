#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <cstdint>

namespace velmarix {

// A converter found on the network: its station name as the image holds it, and its address.
struct FoundConverter {
    QByteArray stationName;
    std::uint32_t address = 0;
};

// A configuration name for each converter, from its station name: every character but an ASCII
// letter, a digit, "-" and "_" becomes "_", and an empty name becomes "converter"; a name an
// earlier converter took (letter case aside) gets "-" and the address with dashes appended
// ("kt-line4-10-0-0-8"). Give them in address order, and a plant always gets the same names.
QStringList configurationNamesFor(const QList<FoundConverter>& converters);

} // namespace velmarix
