/*
 * Words a differing setting for display, escaping both values on the way.
 */
#include "plant/DifferenceText.h"

#include "common/TerminalText.h"
#include "localisation/LangStrings.h"

namespace velmarix {

QString differenceText(const UserFieldDifference& field, const LangStrings& texts) {
    // One arg() call fills all three places at once, so a value holding "%3" is not expanded
    // again.
    return QStringLiteral("%1: configuration \"%2\", converter \"%3\"")
        .arg(texts.text(field.label), printableBytes(field.configured.toLatin1()),
             printableBytes(field.device.toLatin1()));
}

QString printableBytes(const QByteArray& bytes) {
    QString out;
    for (const char c : bytes) {
        // Made unsigned so that a byte such as 0x85 is tested as 133, not as a negative number.
        const auto b = static_cast<unsigned char>(c);
        if (b == '\\')
            out += QStringLiteral("\\\\");
        else if (isControlCharacter(b))
            out += QStringLiteral("\\x%1").arg(b, 2, 16, QLatin1Char('0'));
        else
            out += QLatin1Char(c);
    }
    return out;
}

} // namespace velmarix
