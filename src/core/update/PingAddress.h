#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace velmarix {

// An address typed as four decimal numbers 0-255 separated by dots, each with blanks around it
// allowed and leading zeros meaning nothing ("010" is ten, never octal). The address in host
// order, or nothing when the text is not of that form.
std::optional<std::uint32_t> dottedDecimalAddress(const QString& text);

// Whether a text that is not a dotted-decimal address may be asked of the system resolver: a
// host name of letters, digits and hyphens in dot-separated labels, not all numeric. Anything
// else can never name a host, so it is refused without sending it anywhere.
bool isHostName(const QString& text);

// The address in the usual dotted form ("10.0.0.7").
QString dottedText(std::uint32_t address);

} // namespace velmarix
