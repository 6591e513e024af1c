#pragma once

#include "common/Status.h"

#include <QByteArray>
#include <QString>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace velmarix::tftp {

class DatagramFaults;

// An IPv4 address and port, in host order.
struct Endpoint {
    std::uint32_t address = 0;
    std::uint16_t port = 0;
    friend bool operator==(const Endpoint&, const Endpoint&) = default;
    QString text() const;
};

struct Datagram {
    // A datagram longer than the largest packet is kept one byte longer than that, never cut
    // to a size that would pass for a whole block.
    QByteArray bytes;
    Endpoint from;
    // The address it was sent to, when the socket was asked to tell (a listener on every
    // address answers from the one it was asked at).
    std::uint32_t arrivedAt = 0;
};

#ifdef _WIN32
using NativeSocket = std::uintptr_t; // Winsock's SOCKET
#else
using NativeSocket = int;
#endif
inline constexpr NativeSocket kNoSocket = static_cast<NativeSocket>(-1);

// Closes a socket of this system's kind (beside each system's socket).
void closeSocket(NativeSocket socket);

// One open socket, closed when it goes; moving hands it on.
class SocketHandle {
public:
    explicit SocketHandle(NativeSocket socket = kNoSocket) : socket_(socket) {}
    SocketHandle(SocketHandle&& other) noexcept
        : socket_(std::exchange(other.socket_, kNoSocket)) {}
    SocketHandle& operator=(SocketHandle&& other) noexcept {
        if (this != &other) {
            reset();
            socket_ = std::exchange(other.socket_, kNoSocket);
        }
        return *this;
    }
    ~SocketHandle() { reset(); }
    NativeSocket get() const { return socket_; }

private:
    void reset() {
        if (socket_ != kNoSocket)
            closeSocket(std::exchange(socket_, kNoSocket));
    }
    NativeSocket socket_;
};

// What one wait on a socket brought.
struct Received {
    std::optional<Datagram> datagram;
    // A datagram we sent to this endpoint was answered "port unreachable": nobody listens there.
    std::optional<Endpoint> unreachable;
};

// One UDP socket, closed when the object goes.
class UdpSocket {
public:
    // Bound to `local` (port 0: one the system picks).
    static Result<UdpSocket> bound(Endpoint local);
    UdpSocket(UdpSocket&&) noexcept = default;
    UdpSocket& operator=(UdpSocket&&) noexcept = default;

    Endpoint local() const;
    bool sendTo(const QByteArray& packet, Endpoint to) const;
    // The next datagram within `wait` (0: only one already there), or the port-unreachable
    // answer to one we sent; neither when nothing came.
    Received receive(std::chrono::milliseconds wait) const;

    // Each datagram received tells the address it was sent to.
    void tellArrivalAddress();
    // Port-unreachable answers to what this socket sends are reported by receive.
    void reportUnreachable();

    // For waiting on many sockets at once.
    NativeSocket descriptor() const { return fd_.get(); }
    // Datagrams sent and received from now on pass through `faults`.
    void passThrough(std::shared_ptr<DatagramFaults> faults) { faults_ = std::move(faults); }

private:
    explicit UdpSocket(NativeSocket fd) : fd_(fd) {}
    // Each system's own send and receive (the twins), past the faults.
    bool sendOnce(const QByteArray& packet, Endpoint to) const;
    Received receiveOnce(std::chrono::milliseconds wait) const;
    std::optional<Endpoint> takeUnreachable() const;

    SocketHandle fd_;
    std::shared_ptr<DatagramFaults> faults_;
#ifdef _WIN32
    // Winsock tells that a datagram was refused, not where it went: the last place sent to.
    mutable Endpoint lastSentTo_;
    bool tellArrival_ = false;
    bool reportUnreachable_ = false;
#else
    mutable std::chrono::milliseconds receiveTimeout_{0}; // none set yet
#endif
};

// The sockets among `sockets` with a datagram (or an error) to read, waiting up to `wait` for
// the first.
std::vector<NativeSocket> readableAmong(const std::vector<NativeSocket>& sockets,
                                        std::chrono::milliseconds wait);

} // namespace velmarix::tftp
