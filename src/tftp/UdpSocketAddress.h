#pragma once

// An Endpoint as the socket calls take it, for both twins of UdpSocket.

#include "tftp/UdpSocket.h"

#ifdef _WIN32
#include <winsock2.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#endif

namespace velmarix::tftp {

inline sockaddr_in socketAddress(Endpoint endpoint) {
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_addr.s_addr = htonl(endpoint.address);
    in.sin_port = htons(endpoint.port);
    return in;
}

inline Endpoint endpointOf(const sockaddr_in& in) {
    return {ntohl(in.sin_addr.s_addr), ntohs(in.sin_port)};
}

} // namespace velmarix::tftp
