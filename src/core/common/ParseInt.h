#pragma once

#include <QStringView>

namespace velmarix {

// The one text-to-number rule of the program: leading blanks, an optional sign, then decimal
// digits or hexadecimal digits after "$", "x", "X", "0x" or "0X". Anything else, an empty
// text or a value outside signed 32 bits gives `defaultValue`.
int Parse_Int_Def(QStringView text, int defaultValue);

} // namespace velmarix
