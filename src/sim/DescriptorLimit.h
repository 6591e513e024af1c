#pragma once

#include <cstddef>

namespace velmarix::sim {

// Raises the process's limit of open file descriptors to the most it may have (the hard
// limit): a plant is a socket for each converter.
void raiseDescriptorLimit();
// The limit as it now stands.
std::size_t descriptorLimit();
// The most converters one process can play within that limit, with room kept for `transfers`
// running at once (a socket and a file each), `kept` finished uploads (a socket each) and the
// process's own.
std::size_t largestPlant(std::size_t transfers, std::size_t kept);

} // namespace velmarix::sim
