#pragma once

#include "common/Status.h"

#include <QString>
#include <QStringView>

namespace velmarix {

// The station name's rule for what a user enters: at most 15 characters, letters in lower case.
// A longer name loaded from ParGen.xml is kept as it stands.
inline constexpr int StationNameTypedLimit = 15;

// Lower case one character for one character, so the length a user typed is the length stored
// (full case mapping would turn "İ" into two characters).
QString stationNameLowerCase(QStringView typed);

// A whole name as a user enters it (the command line): lower-cased, or refused when it holds
// more than StationNameTypedLimit characters.
Result<QString> enteredStationName(QStringView entered);

} // namespace velmarix
