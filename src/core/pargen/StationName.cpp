#include "pargen/StationName.h"

#include <QChar>

namespace velmarix {

QString stationNameLowerCase(QStringView typed) {
    QString out;
    out.reserve(typed.size());
    for (qsizetype i = 0; i < typed.size();) {
        const bool pair =
            i + 1 < typed.size() && typed[i].isHighSurrogate() && typed[i + 1].isLowSurrogate();
        const qsizetype units = pair ? 2 : 1;
        const char32_t code =
            pair ? QChar::surrogateToUcs4(typed[i], typed[i + 1]) : char32_t(typed[i].unicode());
        const char32_t lower = QChar::toLower(code);
        // A mapping that would change the number of UTF-16 units keeps the character.
        if (QChar::requiresSurrogates(lower) == pair)
            out.append(QStringView(QChar::fromUcs4(lower)));
        else
            out.append(typed.sliced(i, units));
        i += units;
    }
    return out;
}

} // namespace velmarix
