#pragma once

#include "tftp/UdpSocket.h"

#include <optional>

namespace velmarix::tftp {

// What a receive that Winsock failed with `error` tells the socket's caller: nothing (a
// time-out or a passing error), or that the datagram sent last was refused by a closed port
// (WSAECONNRESET, where the socket asked to hear of it). None: a datagram arrived longer than the
// buffer (WSAEMSGSIZE); what was read is kept, as too long.
std::optional<Received> receiveFailureMeaning(int error, bool reportUnreachable,
                                              Endpoint lastSentTo);

} // namespace velmarix::tftp
