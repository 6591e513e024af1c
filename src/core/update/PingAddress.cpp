#include "update/PingAddress.h"

#include "common/TextTrim.h"

#include <QStringList>

#include <algorithm>

namespace velmarix {

std::optional<std::uint32_t> dottedDecimalAddress(const QString& text) {
    const QList<QStringView> parts = QStringView(text).split(u'.');
    if (parts.size() != 4)
        return std::nullopt;
    std::uint32_t address = 0;
    for (QStringView part : parts) {
        const QStringView digits = trimControl(part);
        if (digits.isEmpty())
            return std::nullopt;
        std::uint32_t value = 0;
        for (QChar c : digits) {
            if (c < u'0' || c > u'9')
                return std::nullopt;
            value = value * 10 + static_cast<std::uint32_t>(c.unicode() - u'0');
            if (value > 255) // before it can grow past what the type holds
                return std::nullopt;
        }
        address = (address << 8) | value;
    }
    return address;
}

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

QString dottedText(std::uint32_t address) {
    return QStringLiteral("%1.%2.%3.%4")
        .arg(address >> 24)
        .arg((address >> 16) & 0xFF)
        .arg((address >> 8) & 0xFF)
        .arg(address & 0xFF);
}

} // namespace velmarix
