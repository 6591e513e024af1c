// How large a plant fits, the same on every system; each twin (DescriptorLimitPosix.cpp,
// DescriptorLimitWindows.cpp) says what the system allows.

#include "DescriptorLimit.h"

namespace velmarix::sim {

namespace {

// Standard streams, the log, a folder opened while a file is read, and a margin.
constexpr std::size_t kOwnDescriptors = 64;

} // namespace

std::size_t largestPlant(std::size_t transfers) {
    // A socket and a file for each transfer, and up to twice the transfers run while those
    // given up for new requests end.
    const std::size_t reserved = kOwnDescriptors + 2 * 2 * transfers;
    return descriptorLimit() > reserved ? (descriptorLimit() - reserved) / 2 : 0;
}

} // namespace velmarix::sim
