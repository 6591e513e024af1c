// The UDP socket on POSIX: a blocking receive with a time-out, the arrival address through
// IP_PKTINFO, and "nobody listens there" from the socket's error queue (IP_RECVERR).

#include "tftp/UdpSocket.h"

#include "tftp/TftpPacket.h"
#include "tftp/UdpSocketAddress.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <linux/errqueue.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace velmarix::tftp {

namespace {

// A message header for recvmsg: the sender's address, one buffer, room for control data.
msghdr messageOf(sockaddr_in& address, iovec& part, char* control, std::size_t controlSize) {
    msghdr message{};
    message.msg_name = &address;
    message.msg_namelen = sizeof address;
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = controlSize;
    return message;
}

} // namespace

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

void closeSocket(NativeSocket socket) {
    ::close(socket);
}

Endpoint UdpSocket::local() const {
    sockaddr_in in{};
    socklen_t size = sizeof in;
    ::getsockname(fd_.get(), reinterpret_cast<sockaddr*>(&in), &size);
    return endpointOf(in);
}

void UdpSocket::tellArrivalAddress() {
    const int on = 1;
    ::setsockopt(fd_.get(), IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
}

void UdpSocket::reportUnreachable() {
    const int on = 1;
    ::setsockopt(fd_.get(), IPPROTO_IP, IP_RECVERR, &on, sizeof on);
}

bool UdpSocket::sendOnce(const QByteArray& packet, Endpoint to) const {
    const sockaddr_in where = socketAddress(to);
    return ::sendto(fd_.get(), packet.constData(), static_cast<size_t>(packet.size()), 0,
                    reinterpret_cast<const sockaddr*>(&where),
                    sizeof where) == static_cast<ssize_t>(packet.size());
}

// The destination of a datagram we sent that came back as "port unreachable", from the
// socket's error queue; any other error there is passed over.
std::optional<Endpoint> UdpSocket::takeUnreachable() const {
    for (int guard = 0; guard < 16; ++guard) {
        sockaddr_in original{};
        alignas(cmsghdr) char control[512];
        char payload[64];
        iovec part{payload, sizeof payload};
        msghdr message = messageOf(original, part, control, sizeof control);
        if (::recvmsg(fd_.get(), &message, MSG_ERRQUEUE | MSG_DONTWAIT) < 0)
            return std::nullopt;
        for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
            if (c->cmsg_level != IPPROTO_IP || c->cmsg_type != IP_RECVERR)
                continue;
            sock_extended_err error{};
            std::memcpy(&error, CMSG_DATA(c), sizeof error);
            if (error.ee_origin == SO_EE_ORIGIN_ICMP && error.ee_type == 3 && error.ee_code == 3 &&
                message.msg_namelen >= sizeof original)
                return endpointOf(original);
        }
    }
    return std::nullopt;
}

Received UdpSocket::receiveOnce(std::chrono::milliseconds wait) const {
    // A blocking receive with a time-out is one system call per datagram where poll and
    // recvfrom would be two; the time-out is set again only when it changes.
    const std::chrono::milliseconds timeout = std::max(wait, std::chrono::milliseconds(1));
    if (wait.count() > 0 && timeout != receiveTimeout_) {
        const timeval limit{static_cast<time_t>(timeout.count() / 1000),
                            static_cast<suseconds_t>(timeout.count() % 1000 * 1000)};
        ::setsockopt(fd_.get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        receiveTimeout_ = timeout;
    }
    // One byte more than the largest packet: a longer datagram shows as too long instead of
    // passing, cut, for a whole block.
    char buffer[MaxPacketSize + 1];
    sockaddr_in from{};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))];
    iovec part{buffer, sizeof buffer};
    msghdr message = messageOf(from, part, control, sizeof control);
    const ssize_t n = ::recvmsg(fd_.get(), &message, wait.count() > 0 ? 0 : MSG_DONTWAIT);
    if (n < 0) {
        // The time-out or a signal (the caller looks at its clock), or an ICMP answer queued
        // for a datagram we sent.
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
            return {};
        return {std::nullopt, takeUnreachable()};
    }
    // A longer datagram arrives cut to the buffer, still one byte more than any packet.
    Datagram datagram{QByteArray(buffer, n), endpointOf(from), 0};
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
            in_pktinfo info{};
            std::memcpy(&info, CMSG_DATA(c), sizeof info);
            datagram.arrivedAt = ntohl(info.ipi_addr.s_addr);
        }
    }
    return {std::move(datagram), std::nullopt};
}

std::vector<NativeSocket> readableAmong(const std::vector<NativeSocket>& sockets,
                                        std::chrono::milliseconds wait) {
    std::vector<pollfd> waiting;
    for (const NativeSocket socket : sockets)
        waiting.push_back({socket, POLLIN, 0});
    std::vector<NativeSocket> ready;
    if (::poll(waiting.data(), waiting.size(), static_cast<int>(wait.count())) <= 0)
        return ready;
    for (const pollfd& polled : waiting)
        if (polled.revents & (POLLIN | POLLERR))
            ready.push_back(polled.fd);
    return ready;
}

} // namespace velmarix::tftp
