#pragma once

#include <cstddef>

namespace velmarix::sim {

// Raises the process's limit of open file descriptors to the most it may have (the hard
// limit): a plant is a socket for each converter.
void raiseDescriptorLimit();
// The limit as it now stands.
std::size_t descriptorLimit();
// The most converters one process can play within that limit: each needs its listening socket
// and room for a finished upload's socket kept a moment after its last ACK; `transfers` running
// at once (and as many again given up and still ending) need a socket and a file each; the
// process keeps a few of its own.
std::size_t largestPlant(std::size_t transfers);

} // namespace velmarix::sim
