#pragma once

#include "common/Ipv4Text.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace velmarix {

// Whether an address can be one converter: not "this network" (0.0.0.0/8), not multicast
// (224.0.0.0/4), not the limited broadcast 255.255.255.255. Requests to those would reach no
// one device, or every device on the wire.
bool canBeOneConverter(std::uint32_t address);

// Whether a text that is not a dotted-decimal address may be asked of the system resolver: a
// host name of letters, digits and hyphens in dot-separated labels whose last label is no
// number (all digits, or 0x and hexadecimal digits). Resolvers read such texts as addresses in
// their own ways (0x7f.0.0.1, 127.1), so they are refused, as is anything that can never name a
// host, without sending it anywhere.
bool isHostName(const QString& text);

} // namespace velmarix
