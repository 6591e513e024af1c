// Echo requests on Linux: an unprivileged ICMP datagram socket, or a raw one where only the
// capability allows it.

#include "platform/Pinger.h"

#include <QElapsedTimer>

#include <cstring>
#include <optional>
#include <random>
#include <vector>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <linux/capability.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace velmarix::platform {

namespace {

constexpr std::size_t kIcmpHeader = 8;

std::uint16_t internetChecksum(const unsigned char* data, std::size_t size) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        sum += static_cast<std::uint32_t>(data[i] << 8 | data[i + 1]);
    if (size % 2)
        sum += static_cast<std::uint32_t>(data[size - 1] << 8);
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum);
}

std::uint16_t readBigEndian16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}

// One ICMP socket for one run of requests. The unprivileged datagram kind lets the kernel pick
// the identifier and hand us only replies to it; the raw kind (for root where the datagram kind
// is not allowed) sees every ICMP message, so the identifier is ours to choose and check.
class SocketPinger : public Pinger {
public:
    SocketPinger(int fd, bool raw) : fd_(fd), raw_(raw) {
        std::random_device seed;
        identifier_ = static_cast<std::uint16_t>(seed());
    }
    ~SocketPinger() override { ::close(fd_); }
    SocketPinger(const SocketPinger&) = delete;
    SocketPinger& operator=(const SocketPinger&) = delete;

    EchoOutcome echo(std::uint32_t address, const QByteArray& payload, std::uint16_t sequenceNumber,
                     std::chrono::milliseconds wait) override {
        std::vector<unsigned char> request(kIcmpHeader + static_cast<std::size_t>(payload.size()));
        request[0] = ICMP_ECHO;
        request[4] = static_cast<unsigned char>(identifier_ >> 8);
        request[5] = static_cast<unsigned char>(identifier_);
        request[6] = static_cast<unsigned char>(sequenceNumber >> 8);
        request[7] = static_cast<unsigned char>(sequenceNumber);
        std::memcpy(request.data() + kIcmpHeader, payload.constData(),
                    static_cast<std::size_t>(payload.size()));
        const std::uint16_t sum = internetChecksum(request.data(), request.size());
        request[2] = static_cast<unsigned char>(sum >> 8);
        request[3] = static_cast<unsigned char>(sum);

        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(address);
        if (::sendto(fd_, request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&to),
                     sizeof to) < 0)
            return EchoOutcome::Failed;

        QElapsedTimer clock;
        clock.start();
        for (;;) {
            const qint64 left = wait.count() - clock.elapsed();
            if (left <= 0)
                return EchoOutcome::NotAnswered;
            pollfd waiting{fd_, POLLIN, 0};
            const int ready = ::poll(&waiting, 1, static_cast<int>(left));
            if (ready < 0 && errno != EINTR)
                return EchoOutcome::Failed;
            if (ready <= 0)
                continue;
            if (const std::optional<EchoOutcome> reply = readReply(address, sequenceNumber))
                return *reply;
        }
    }

private:
    // The outcome when the next message is the reply to our request; nothing for anything else.
    std::optional<EchoOutcome> readReply(std::uint32_t address, std::uint16_t sequenceNumber) {
        unsigned char buffer[65536];
        sockaddr_in from{};
        socklen_t fromSize = sizeof from;
        const ssize_t size = ::recvfrom(fd_, buffer, sizeof buffer, MSG_DONTWAIT,
                                        reinterpret_cast<sockaddr*>(&from), &fromSize);
        if (size <= 0 || ntohl(from.sin_addr.s_addr) != address)
            return std::nullopt;
        const unsigned char* icmp = buffer;
        std::size_t icmpSize = static_cast<std::size_t>(size);
        if (raw_) {
            const std::size_t ipHeader = static_cast<std::size_t>(buffer[0] & 0x0F) * 4;
            if (icmpSize < ipHeader)
                return std::nullopt;
            icmp += ipHeader;
            icmpSize -= ipHeader;
        }
        if (icmpSize < kIcmpHeader || icmp[0] != ICMP_ECHOREPLY)
            return std::nullopt;
        // The kernel sets and checks the identifier of a datagram socket itself.
        if (raw_ && readBigEndian16(icmp + 4) != identifier_)
            return std::nullopt;
        if (readBigEndian16(icmp + 6) != sequenceNumber)
            return std::nullopt;
        return icmpSize > kIcmpHeader ? EchoOutcome::Answered : EchoOutcome::NotAnswered;
    }

    int fd_;
    bool raw_;
    std::uint16_t identifier_ = 0;
};

} // namespace

namespace {

// A raw ICMP socket. With cap_net_raw only permitted (as the package grants it, like Debian's
// ping), the capability is made effective for this one call on this thread and dropped again.
int openRawIcmpSocket() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    constexpr std::uint32_t netRaw = 1u << CAP_NET_RAW;
    bool raised = false;
    if (::syscall(SYS_capget, &header, data) == 0 && (data[0].permitted & netRaw) &&
        !(data[0].effective & netRaw)) {
        data[0].effective |= netRaw;
        raised = ::syscall(SYS_capset, &header, data) == 0;
    }
    const int fd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    const int error = errno;
    if (raised) {
        data[0].effective &= ~netRaw;
        (void)::syscall(SYS_capset, &header, data);
    }
    errno = error;
    return fd;
}

} // namespace

std::unique_ptr<Pinger> openSystemPingerTelling(QString& whyNot) {
    whyNot.clear();
    if (const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP); fd >= 0)
        return std::make_unique<SocketPinger>(fd, false);
    const QString datagram = QString::fromLocal8Bit(std::strerror(errno));
    if (const int fd = openRawIcmpSocket(); fd >= 0)
        return std::make_unique<SocketPinger>(fd, true);
    const QString raw = QString::fromLocal8Bit(std::strerror(errno));
    whyNot = QStringLiteral("the system refuses this user an ICMP socket: a datagram socket: %1 "
                            "(net.ipv4.ping_group_range leaves out the user's group); a raw "
                            "socket: %2 (it needs the capability cap_net_raw)")
                 .arg(datagram, raw);
    return nullptr;
}

} // namespace velmarix::platform
