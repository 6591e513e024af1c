#include "UdpSocket.h"

#include "DatagramFaults.h"
#include "TftpPacket.h"
#include "common/Ipv4Text.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace velmarix::tftp {

namespace {

sockaddr_in socketAddress(Endpoint endpoint) {
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_addr.s_addr = htonl(endpoint.address);
    in.sin_port = htons(endpoint.port);
    return in;
}

Endpoint endpointOf(const sockaddr_in& in) {
    return {ntohl(in.sin_addr.s_addr), ntohs(in.sin_port)};
}

} // namespace

QString Endpoint::text() const {
    return QStringLiteral("%1:%2").arg(dottedText(address)).arg(port);
}

Result<UdpSocket> UdpSocket::bound(Endpoint local) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return Status::failure(QString::fromLocal8Bit(std::strerror(errno)));
    UdpSocket socket(fd);
    const sockaddr_in where = socketAddress(local);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&where), sizeof where) != 0)
        return Status::failure(
            QStringLiteral("Cannot use %1: %2")
                .arg(local.text(), QString::fromLocal8Bit(std::strerror(errno))));
    return socket;
}

UdpSocket& UdpSocket::operator=(UdpSocket&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        receiveTimeout_ = other.receiveTimeout_;
        faults_ = std::move(other.faults_);
    }
    return *this;
}

UdpSocket::~UdpSocket() {
    if (fd_ >= 0)
        ::close(fd_);
}

Endpoint UdpSocket::local() const {
    sockaddr_in in{};
    socklen_t size = sizeof in;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&in), &size);
    return endpointOf(in);
}

bool UdpSocket::sendTo(const QByteArray& packet, Endpoint to) const {
    const sockaddr_in where = socketAddress(to);
    const auto sendOnce = [&] {
        return ::sendto(fd_, packet.constData(), static_cast<size_t>(packet.size()), 0,
                        reinterpret_cast<const sockaddr*>(&where),
                        sizeof where) == static_cast<ssize_t>(packet.size());
    };
    if (faults_) {
        if (faults_->lose())
            return true; // as far as the sender can tell, it went
        if (faults_->repeat())
            sendOnce();
    }
    return sendOnce();
}

std::optional<Datagram> UdpSocket::receive(std::chrono::milliseconds wait) const {
    // A blocking receive with a time-out is one system call per datagram where poll and
    // recvfrom would be two; the time-out is set again only when it changes.
    const std::chrono::milliseconds timeout = std::max(wait, std::chrono::milliseconds(1));
    if (wait.count() > 0 && timeout != receiveTimeout_) {
        const timeval limit{static_cast<time_t>(timeout.count() / 1000),
                            static_cast<suseconds_t>(timeout.count() % 1000 * 1000)};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        receiveTimeout_ = timeout;
    }
    // Room for the largest datagram, copied out at its own size: blocks are usually 1 KiB.
    char buffer[MaxPacketSize];
    sockaddr_in from{};
    socklen_t size = sizeof from;
    const ssize_t n = ::recvfrom(fd_, buffer, sizeof buffer, wait.count() > 0 ? 0 : MSG_DONTWAIT,
                                 reinterpret_cast<sockaddr*>(&from), &size);
    if (n < 0)
        return std::nullopt; // the time-out, or a signal: the caller looks at its clock
    if (faults_ && faults_->lose())
        return std::nullopt;
    return Datagram{QByteArray(buffer, n), endpointOf(from)};
}

} // namespace velmarix::tftp
