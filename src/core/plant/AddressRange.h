#pragma once

#include "common/Status.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace velmarix {

// The addresses of a plant to look at: "A.B.C.D/N" (N from 16 to 32: its hosts, without the
// network and broadcast addresses of a network of more than two) or "A.B.C.D-A.B.C.E" (every
// address from the first to the last, at most 65 536). Addresses that cannot be one converter
// (0.0.0.0/8, multicast, the limited broadcast) are left out. A failure says why, for a usage
// message.
Result<std::vector<std::uint32_t>> parseAddressRange(const QString& text);

} // namespace velmarix
