#pragma once

#include <chrono>

namespace velmarix::fleet {

// How much of the plant's work runs at once, and how fast new addresses are taken on: one pace
// for the plant commands and the Plant window alike.
inline constexpr int ScanParallel = 64;  // addresses looked at once (scan's default)
inline constexpr int AuditParallel = 16; // converters compared at once
inline constexpr int UpdateParallel = 8; // converters updated at once (rollout's default)
// At most 200 new addresses a second: a scan is never a flood.
inline constexpr std::chrono::microseconds NewAddressSpacing{5000};

} // namespace velmarix::fleet
