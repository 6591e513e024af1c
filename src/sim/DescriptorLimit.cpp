#include "DescriptorLimit.h"

#include <algorithm>
#ifndef _WIN32
#include <sys/resource.h>
#endif

namespace velmarix::sim {

namespace {

// Standard streams, the log, a folder opened while a file is read, and a margin.
constexpr std::size_t kOwnDescriptors = 64;

} // namespace

#ifdef _WIN32

// Windows counts sockets and files as handles, of which a process may hold millions; the bound
// here only keeps a mistyped --fleet from starting a plant nobody meant.
void raiseDescriptorLimit() {}

std::size_t descriptorLimit() {
    return 16384;
}

#else

void raiseDescriptorLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

std::size_t descriptorLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 1024;
    return limit.rlim_cur == RLIM_INFINITY ? static_cast<std::size_t>(1) << 20
                                           : static_cast<std::size_t>(limit.rlim_cur);
}

#endif

std::size_t largestPlant(std::size_t transfers) {
    // A socket and a file for each transfer, and up to twice the transfers run while those
    // given up for new requests end.
    const std::size_t reserved = kOwnDescriptors + 2 * 2 * transfers;
    return descriptorLimit() > reserved ? (descriptorLimit() - reserved) / 2 : 0;
}

} // namespace velmarix::sim
