/*
 * Parse_Int_Def reads text from left to right: blanks, sign, base prefix, then digits up to the
 * very end, so a trailing blank already gives the default. digitValue judges each digit against
 * the base the prefix chose.
 */
#include "common/ParseInt.h"

#include <cstdint>
#include <limits>

namespace velmarix {

namespace {

int digitValue(QChar c, int base) {
    const char16_t u = c.unicode();
    int v = -1;
    if (u >= u'0' && u <= u'9')
        v = u - u'0';
    else if (u >= u'a' && u <= u'f')
        v = u - u'a' + 10;
    else if (u >= u'A' && u <= u'F')
        v = u - u'A' + 10;
    // A letter is no digit in base 10: "a" gives 10, which is not below the base.
    return v < base ? v : -1;
}

} // namespace

int Parse_Int_Def(QStringView text, int defaultValue) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == u' ')
        ++i;

    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }

    int base = 10;
    if (i < n && (text[i] == u'$' || text[i] == u'x' || text[i] == u'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }

    // Text that ends before its first digit stops here, such as "-", "$" or "0x".
    if (i >= n)
        return defaultValue;

    // Accumulate the magnitude in 64 bits; anything past 2^31 is an overflow either way.
    constexpr std::int64_t limit = std::int64_t{std::numeric_limits<int>::max()} + 1;
    std::int64_t magnitude = 0;
    for (; i < n; ++i) {
        const int d = digitValue(text[i], base);
        if (d < 0)
            return defaultValue;
        magnitude = magnitude * base + d;
        // Checked after each digit, so the 64-bit magnitude cannot overflow however long the text
        // is.
        if (magnitude > limit)
            return defaultValue;
    }
    // Only the negative side reaches 2^31: "-2147483648" is read, "2147483648" gives the default.
    if (!negative && magnitude == limit)
        return defaultValue;
    return static_cast<int>(negative ? -magnitude : magnitude);
}

} // namespace velmarix
