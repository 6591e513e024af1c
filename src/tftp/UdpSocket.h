#pragma once

#include "common/Status.h"

#include <QByteArray>
#include <QString>
#include <chrono>
#include <cstdint>
#include <optional>
#include <utility>

namespace velmarix::tftp {

// An IPv4 address and port, in host order.
struct Endpoint {
    std::uint32_t address = 0;
    std::uint16_t port = 0;
    friend bool operator==(const Endpoint&, const Endpoint&) = default;
    QString text() const;
};

struct Datagram {
    QByteArray bytes;
    Endpoint from;
};

// One UDP socket, closed when the object goes.
class UdpSocket {
public:
    // Bound to `local` (port 0: one the system picks).
    static Result<UdpSocket> bound(Endpoint local);
    UdpSocket(UdpSocket&& other) noexcept
        : fd_(std::exchange(other.fd_, -1)), receiveTimeout_(other.receiveTimeout_) {}
    UdpSocket& operator=(UdpSocket&& other) noexcept;
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;
    ~UdpSocket();

    Endpoint local() const;
    bool sendTo(const QByteArray& packet, Endpoint to) const;
    // The next datagram within `wait`; nothing when none came.
    std::optional<Datagram> receive(std::chrono::milliseconds wait) const;

private:
    explicit UdpSocket(int fd) : fd_(fd) {}
    int fd_ = -1;
    mutable std::chrono::milliseconds receiveTimeout_{0}; // none set yet
};

} // namespace velmarix::tftp
