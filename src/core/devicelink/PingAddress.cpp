#include "devicelink/PingAddress.h"

#include <QStringList>

#include <algorithm>

namespace velmarix {

bool canBeOneConverter(std::uint32_t address) {
    const std::uint32_t first = address >> 24;
    return first != 0 && (first < 224 || first > 239) && address != 0xFFFFFFFF;
}

namespace {

bool isDecimalDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

bool isHexDigit(QChar c) {
    return isDecimalDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// A label an address reader takes for a number: decimal (octal too, with a leading 0) or 0x and
// hexadecimal digits, "0x" alone included.
bool isNumberLabel(QStringView label) {
    if (label.size() >= 2 && label[0] == u'0' && (label[1] == u'x' || label[1] == u'X'))
        return std::all_of(label.begin() + 2, label.end(), isHexDigit);
    return std::all_of(label.begin(), label.end(), isDecimalDigit);
}

} // namespace

bool isHostName(const QString& text) {
    if (text.isEmpty() || text.size() > 253)
        return false;
    const QList<QStringView> labels = QStringView(text).split(u'.');
    for (QStringView label : labels) {
        if (label.isEmpty() || label.size() > 63 || label.front() == u'-' || label.back() == u'-')
            return false;
        for (QChar c : label) {
            const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
            if (!isDecimalDigit(c) && !letter && c != u'-')
                return false;
        }
    }
    // A name ending in a number is an address in some other form; only four decimal numbers are.
    return !isNumberLabel(labels.back());
}

} // namespace velmarix
