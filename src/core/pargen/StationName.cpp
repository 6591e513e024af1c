/*
 * Lower-cases and checks station names, with a different strictness for each source. Typed names
 * go through enteredStationName, which changes letter case; names from a file go through
 * keptStationName, which returns them unaltered or refuses them. Both refuse control characters
 * before they look at anything else.
 */
#include "pargen/StationName.h"

#include "common/TerminalText.h"

#include <QChar>
#include <QList>

namespace velmarix {

QString stationNameLowerCase(QStringView typed) {
    QString out;
    out.reserve(typed.size());
    // The step is taken in the body: two units for a surrogate pair, one for anything else.
    for (qsizetype i = 0; i < typed.size();) {
        const bool pair =
            i + 1 < typed.size() && typed[i].isHighSurrogate() && typed[i + 1].isLowSurrogate();
        const qsizetype units = pair ? 2 : 1;
        const char32_t code =
            pair ? QChar::surrogateToUcs4(typed[i], typed[i + 1]) : char32_t(typed[i].unicode());
        const QStringView original = typed.sliced(i, units);
        if (!pair && typed[i].isSurrogate()) { // half a character: nothing to map
            out.append(original);
            ++i;
            continue;
        }
        // Where the full mapping gives more than one character ("İ" becomes "i" and a combining
        // dot), its first one is the letter's simple lower case.
        const QString full = original.toString().toLower();
        const char32_t lower = full.isEmpty() ? code : full.toUcs4().front();
        // A mapping is taken only if it needs as many UTF-16 units as the original, which keeps
        // the result exactly as long as the input.
        if (QChar::requiresSurrogates(lower) == pair)
            out.append(QStringView(QChar::fromUcs4(lower)));
        else
            out.append(original); // would change the number of UTF-16 units
        i += units;
    }
    return out;
}

namespace {

Status refusedCharacter(char16_t code) {
    // The code is padded to four hex digits: 0x1B is shown as U+001B.
    return Status::failure(QStringLiteral("The station name holds a control character (U+%1), "
                                          "which a configuration cannot keep.")
                               .arg(QString::number(code, 16).toUpper().rightJustified(4, u'0')));
}

Status tooLong(int limit) {
    return Status::failure(
        QStringLiteral("The station name takes at most %1 characters.").arg(limit));
}

} // namespace

Status checkStationNameKeepable(QStringView name) {
    for (const QChar c : name)
        if (c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r')
            return refusedCharacter(c.unicode());
    return Status::success();
}

Status checkStationNameHasNoControls(QStringView name) {
    for (const QChar c : name)
        if (isControlCharacter(c.unicode()))
            return refusedCharacter(c.unicode());
    return Status::success();
}

Result<QString> enteredStationName(QStringView entered) {
    if (const Status clean = checkStationNameHasNoControls(entered); !clean.ok())
        return clean;
    QString name = stationNameLowerCase(entered);
    // Lower-casing keeps the length, so this measures what was typed: 15 units pass, 16 are
    // refused.
    if (name.size() > StationNameTypedLimit)
        return tooLong(StationNameTypedLimit);
    return name;
}

Result<QString> keptStationName(QStringView name) {
    if (const Status clean = checkStationNameHasNoControls(name); !clean.ok())
        return clean;
    // A character outside the basic plane is refused at its first surrogate, which is above 0xFF.
    // After this loop each unit fits one byte, so size() below is also the byte count.
    for (const QChar c : name)
        if (c.unicode() > 0xFF)
            return Status::failure(QStringLiteral("The station name holds \"%1\", which the "
                                                  "converter's image cannot hold.")
                                       .arg(c));
    if (name.size() > StationNameImageLimit)
        return tooLong(StationNameImageLimit);
    return name.toString();
}

} // namespace velmarix
