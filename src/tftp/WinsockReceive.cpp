#include "tftp/WinsockReceive.h"

#include <winsock2.h>

namespace velmarix::tftp {

std::optional<Received> receiveFailureMeaning(int error, bool reportUnreachable,
                                              Endpoint lastSentTo) {
    switch (error) {
    case WSAEMSGSIZE:
        return std::nullopt;
    case WSAECONNRESET:
        // Winsock says a datagram was refused, not which: ours go to one peer at a time.
        if (reportUnreachable)
            return Received{std::nullopt, lastSentTo};
        return Received{};
    default:
        // The time-out (WSAETIMEDOUT) or anything passing: the caller looks at its clock.
        return Received{};
    }
}

} // namespace velmarix::tftp
