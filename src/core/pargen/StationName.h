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

// Whether ParGen.xml can keep `name`: XML holds no C0 control character but tab, line feed and
// carriage return, so a name with one is refused, saying which, by every writer of the file.
Status checkStationNameKeepable(QStringView name);

// Whether a station name from outside (typed, a batch file, a converter's image) is free of
// control characters (C0, DEL, C1): a station name with one is refused, saying which.
Status checkStationNameHasNoControls(QStringView name);

// A whole name as a user enters it (the command line): lower-cased, or refused when it holds
// more than StationNameTypedLimit characters or a control character.
Result<QString> enteredStationName(QStringView entered);

// The image's room for a station name, in characters of one byte (Latin-1).
inline constexpr int StationNameImageLimit = 16;

// A whole name from a file (a batch row): kept as it stands, so a converter's own name comes
// back byte for byte; refused when it holds a control character, a character the image cannot
// hold in one byte, or more than StationNameImageLimit characters.
Result<QString> keptStationName(QStringView name);

} // namespace velmarix
