// The descriptor bound on Windows, which counts sockets and files as handles.

#include "DescriptorLimit.h"

namespace velmarix::sim {

// A process may hold millions of handles; the bound here only keeps a mistyped --fleet from
// starting a plant nobody meant.
void raiseDescriptorLimit() {}

std::size_t descriptorLimit() {
    return 16384;
}

} // namespace velmarix::sim
