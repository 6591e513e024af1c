#include "update/PingAddress.h"

#include "common/TextTrim.h"

#include <QStringList>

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

bool isHostName(const QString& text) {
    if (text.isEmpty() || text.size() > 253)
        return false;
    bool allNumeric = true;
    for (QStringView label : QStringView(text).split(u'.')) {
        if (label.isEmpty() || label.size() > 63 || label.front() == u'-' || label.back() == u'-')
            return false;
        for (QChar c : label) {
            const bool digit = c >= u'0' && c <= u'9';
            const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
            if (!digit && !letter && c != u'-')
                return false;
            allNumeric = allNumeric && digit;
        }
    }
    return !allNumeric;
}

QString dottedText(std::uint32_t address) {
    return QStringLiteral("%1.%2.%3.%4")
        .arg(address >> 24)
        .arg((address >> 16) & 0xFF)
        .arg((address >> 8) & 0xFF)
        .arg(address & 0xFF);
}

} // namespace velmarix
