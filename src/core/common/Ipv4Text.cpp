/*
 * Reads IPv4 addresses from text and writes them back, the first part in the highest byte. Two
 * readers coexist: octetsAddress takes each part through Parse_Int_Def, signs and hexadecimal
 * included, while dottedDecimalAddress takes decimal digits only. splitOctets just cuts the text;
 * Valid_IP cuts, trims and lets octetsAddress judge.
 */
#include "common/Ipv4Text.h"

#include "common/ParseInt.h"
#include "common/TextTrim.h"

#include <QList>
#include <QStringList>

#include <algorithm>

namespace velmarix {

std::optional<int> octetValue(QStringView text) {
    // The default -1 is out of range, so unreadable text and negative numbers meet the same
    // refusal.
    const int value = Parse_Int_Def(text, -1);
    if (value < 0 || value > 255)
        return std::nullopt;
    return value;
}

std::optional<std::uint32_t> octetsAddress(const OctetTexts& octets) {
    std::uint32_t address = 0;
    for (const QString& text : octets) {
        const std::optional<int> value = octetValue(text);
        if (!value)
            return std::nullopt;
        // Each octet pushes the earlier ones up a byte: 10, 0, 0, 7 end as 0x0A000007.
        address = (address << 8) | static_cast<std::uint32_t>(*value);
    }
    return address;
}

bool splitOctets(const QString& text, OctetTexts& octets) {
    const QStringList parts = text.split(u'.');
    if (parts.size() != 4)
        return false;
    std::copy(parts.begin(), parts.end(), octets.begin());
    return true;
}

namespace {

bool splitAtDot(QString& rest, QString& part) {
    const qsizetype dot = rest.indexOf(u'.');
    // Without a dot both texts stay untouched, so a failing Valid_IP may have set only its first
    // parts.
    if (dot < 0)
        return false;
    part = trimControl(QStringView(rest).first(dot)).toString();
    rest = trimControl(QStringView(rest).sliced(dot + 1)).toString();
    return true;
}

} // namespace

bool Valid_IP(const QString& IP, QString& ip1, QString& ip2, QString& ip3, QString& ip4) {
    QString rest = trimControl(IP).toString();
    if (!splitAtDot(rest, ip1) || !splitAtDot(rest, ip2) || !splitAtDot(rest, ip3))
        return false;
    // Further dots stay in here: "1.2.3.4.5" leaves "4.5", which octetsAddress refuses.
    ip4 = rest;
    return octetsAddress({ip1, ip2, ip3, ip4}).has_value();
}

std::optional<std::uint32_t> dottedDecimalAddress(const QString& text) {
    const QList<QStringView> parts = QStringView(text).split(u'.');
    if (parts.size() != 4)
        return std::nullopt;
    std::uint32_t address = 0;
    for (QStringView part : parts) {
        const QStringView digits = trimControl(part);
        // An empty part would otherwise pass the digit loop as zero, making "10..0.7" valid.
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

QString dottedText(std::uint32_t address) {
    return QStringLiteral("%1.%2.%3.%4")
        .arg(address >> 24)
        .arg((address >> 16) & 0xFF)
        .arg((address >> 8) & 0xFF)
        .arg(address & 0xFF);
}

} // namespace velmarix
