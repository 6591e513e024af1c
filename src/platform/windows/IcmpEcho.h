#pragma once

// One ICMP echo request on Windows through the ICMP helper API, without Qt. The pinger calls it
// once per request of its sequence.

#include <cstdint>
#include <string_view>

namespace velmarix::platform::windows {

enum class EchoResult {
    Answered,    // a reply from the address, carrying our data
    NotAnswered, // no reply within the time, or the address was reported unreachable
    NotOurs,     // a reply, but from another address or with other data: not an answer
    Unavailable, // the system could not send it (no ICMP helper, no route)
};

// Sends `payload` to the IPv4 address `address` (in network order) and waits at most
// `timeoutMs` for the reply.
EchoResult sendEcho(std::uint32_t address, std::string_view payload, unsigned timeoutMs);

} // namespace velmarix::platform::windows
