#pragma once

#include "plant/ConverterImage.h"

#include <QByteArray>
#include <QString>

namespace velmarix {

class LangStrings;

// A setting that differs, in the Set Communication dialog's words with both values:
// `IP ADDRESS: configuration "10.0.0.7", converter "10.0.0.8"`.
QString differenceText(const UserFieldDifference& field, const LangStrings& texts);

// Bytes (Latin-1) for a terminal or a window: control bytes (C0, DEL, C1) and the backslash
// itself as escapes, so nothing in an image can steer what shows it.
QString printableBytes(const QByteArray& bytes);

} // namespace velmarix
