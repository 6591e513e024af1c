#pragma once

#include "common/Status.h"
#include "tftp/UdpSocket.h"

#include <QtGlobal>
#include <arpa/inet.h>
#include <cstdint>

// A loopback endpoint of a test, and a socket bound there (the test stops when it cannot be).
inline velmarix::tftp::Endpoint at(const char* address, std::uint16_t port = 0) {
    in_addr parsed{};
    ::inet_pton(AF_INET, address, &parsed);
    return {ntohl(parsed.s_addr), port};
}

inline velmarix::tftp::UdpSocket socketAt(const char* address, std::uint16_t port = 0) {
    velmarix::Result<velmarix::tftp::UdpSocket> socket =
        velmarix::tftp::UdpSocket::bound(at(address, port));
    if (!socket.ok())
        qFatal("cannot bind %s:%d", address, port);
    return std::move(socket.value());
}
