#pragma once

#include <QString>
#include <QStringView>
#include <array>
#include <cstdint>
#include <optional>

namespace velmarix {

// IPv4 addresses as text, in the program's two forms.
//
// The dialogs' form: four octet texts kept as typed, each read by `Parse_Int_Def` (so " 7", "$7"
// and "0x07" are all seven) and valid from 0 to 255. The Set Communication checks, `set`,
// `batch` and the Update Device window read addresses this way; two addresses are the same
// when their numbers are.
//
// The network's form, wherever an address is about to be used on the wire: four decimal
// numbers and nothing else, so no resolver reads the text in a way of its own.

using OctetTexts = std::array<QString, 4>;

// One octet text as the dialogs read it; nothing when it is no number from 0 to 255.
std::optional<int> octetValue(QStringView text);

// The address the four octet texts stand for (host order), or nothing when one is not valid.
std::optional<std::uint32_t> octetsAddress(const OctetTexts& octets);

// Puts "A.B.C.D" into four octet texts as the dialog's edits would hold them (each part as it
// is; the checks judge them). False when the text has not four parts.
bool splitOctets(const QString& text, OctetTexts& octets);

// Reads a remembered address into the Update Device window's four edits: blanks and control
// characters around the text and around each part go, everything after the third dot is part
// four. True only when the four parts are valid octets.
bool Valid_IP(const QString& IP, QString& ip1, QString& ip2, QString& ip3, QString& ip4);

// The network's form: four decimal numbers 0-255 separated by dots, each with blanks around it
// allowed and leading zeros meaning nothing ("010" is ten, never octal). The address in host
// order, or nothing when the text is not of that form.
std::optional<std::uint32_t> dottedDecimalAddress(const QString& text);

// The address in the usual dotted form ("10.0.0.7").
QString dottedText(std::uint32_t address);

// The address four octets stand for, as an image holds them (host order).
inline std::uint32_t octetsValue(const std::array<std::uint8_t, 4>& octets) {
    return std::uint32_t{octets[0]} << 24 | std::uint32_t{octets[1]} << 16 |
           std::uint32_t{octets[2]} << 8 | octets[3];
}

} // namespace velmarix
