// The UDP socket on Winsock: the same datagrams, time-outs and "nobody listens there" as the
// POSIX socket, in Windows' own terms.

#include "tftp/UdpSocket.h"

#include "tftp/TftpPacket.h"
#include "tftp/UdpSocketAddress.h"
#include "tftp/WinsockReceive.h"

#include <mswsock.h>
#include <windows.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstring>

namespace velmarix::tftp {

namespace {

// Winsock is started once for the process, on first use, and left running to its end.
bool winsockStarted() {
    static const bool started = [] {
        WSADATA data{};
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

QString errorText(int error) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    QString result = length
                         ? QString::fromWCharArray(text, static_cast<qsizetype>(length)).trimmed()
                         : QStringLiteral("Winsock error %1").arg(error);
    LocalFree(text);
    return result;
}

// Winsock reports a port-unreachable answer to an earlier send as WSAECONNRESET on the next
// receive; a socket that did not ask for it must not see a client's ICMP as its own failure.
void reportConnectionResets(SOCKET fd, bool on) {
    BOOL value = on ? TRUE : FALSE;
    DWORD returned = 0;
    WSAIoctl(fd, SIO_UDP_CONNRESET, &value, sizeof value, nullptr, 0, &returned, nullptr, nullptr);
}

LPFN_WSARECVMSG receiveMessageFunction(SOCKET fd) {
    GUID id = WSAID_WSARECVMSG;
    LPFN_WSARECVMSG function = nullptr;
    DWORD returned = 0;
    if (WSAIoctl(fd, SIO_GET_EXTENSION_FUNCTION_POINTER, &id, sizeof id, &function, sizeof function,
                 &returned, nullptr, nullptr) != 0)
        return nullptr;
    return function;
}

} // namespace

Result<UdpSocket> UdpSocket::bound(Endpoint local) {
    if (!winsockStarted())
        return Status::failure(
            QStringLiteral("Winsock cannot start: %1").arg(errorText(WSAGetLastError())));
    // Not inherited by programs we start, as SOCK_CLOEXEC on POSIX.
    const SOCKET fd =
        WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (fd == INVALID_SOCKET)
        return Status::failure(errorText(WSAGetLastError()));
    UdpSocket socket(static_cast<NativeSocket>(fd));
    // Another program's socket on the same port must not take our datagrams.
    const BOOL exclusive = TRUE;
    setsockopt(fd, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive),
               sizeof exclusive);
    reportConnectionResets(fd, false);
    const sockaddr_in where = socketAddress(local);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&where), sizeof where) != 0)
        return Status::failure(
            QStringLiteral("Cannot use %1: %2").arg(local.text(), errorText(WSAGetLastError())));
    return socket;
}

void closeSocket(NativeSocket socket) {
    closesocket(static_cast<SOCKET>(socket));
}

Endpoint UdpSocket::local() const {
    sockaddr_in in{};
    int size = sizeof in;
    getsockname(static_cast<SOCKET>(fd_.get()), reinterpret_cast<sockaddr*>(&in), &size);
    return endpointOf(in);
}

void UdpSocket::tellArrivalAddress() {
    const DWORD on = 1;
    tellArrival_ = setsockopt(static_cast<SOCKET>(fd_.get()), IPPROTO_IP, IP_PKTINFO,
                              reinterpret_cast<const char*>(&on), sizeof on) == 0;
}

void UdpSocket::reportUnreachable() {
    reportUnreachable_ = true;
    reportConnectionResets(static_cast<SOCKET>(fd_.get()), true);
}

bool UdpSocket::sendOnce(const QByteArray& packet, Endpoint to) const {
    const sockaddr_in where = socketAddress(to);
    lastSentTo_ = to;
    return ::sendto(static_cast<SOCKET>(fd_.get()), packet.constData(),
                    static_cast<int>(packet.size()), 0, reinterpret_cast<const sockaddr*>(&where),
                    sizeof where) == static_cast<int>(packet.size());
}

// Winsock keeps no queue of ICMP answers to read later: the reset came with the receive.
std::optional<Endpoint> UdpSocket::takeUnreachable() const {
    return std::nullopt;
}

Received UdpSocket::receiveOnce(std::chrono::milliseconds wait) const {
    const SOCKET fd = static_cast<SOCKET>(fd_.get());
    // Wait first, then receive what is there: a receive time-out (SO_RCVTIMEO) is not kept by
    // every Winsock (Wine's waits on), and a wait that never ends is the one fault not allowed.
    if (readableAmong({fd_.get()}, std::max(wait, std::chrono::milliseconds(0))).empty())
        return {};
    // One byte more than the largest packet: a longer datagram shows as too long instead of
    // passing, cut, for a whole block.
    char buffer[MaxPacketSize + 1];
    sockaddr_in from{};
    int received = 0;
    std::uint32_t arrivedAt = 0;
    bool failed = false;
    // The same function for every socket of the provider: looked up once, not per datagram.
    static const LPFN_WSARECVMSG receiveMessageOfProvider = receiveMessageFunction(fd);
    const LPFN_WSARECVMSG receiveMessage = tellArrival_ ? receiveMessageOfProvider : nullptr;
    if (receiveMessage) {
        WSABUF part{sizeof buffer, buffer};
        char control[WSA_CMSG_SPACE(sizeof(IN_PKTINFO))]{};
        WSAMSG message{};
        message.name = reinterpret_cast<sockaddr*>(&from);
        message.namelen = sizeof from;
        message.lpBuffers = &part;
        message.dwBufferCount = 1;
        message.Control = WSABUF{sizeof control, control};
        DWORD n = 0;
        failed = receiveMessage(fd, &message, &n, nullptr, nullptr) != 0;
        received = static_cast<int>(n);
        if (!failed)
            for (WSACMSGHDR* c = WSA_CMSG_FIRSTHDR(&message); c; c = WSA_CMSG_NXTHDR(&message, c))
                if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
                    IN_PKTINFO info{};
                    std::memcpy(&info, WSA_CMSG_DATA(c), sizeof info);
                    arrivedAt = ntohl(info.ipi_addr.s_addr);
                }
    } else {
        int fromSize = sizeof from;
        received =
            ::recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromSize);
        failed = received == SOCKET_ERROR;
    }
    if (failed) {
        if (std::optional<Received> meaning =
                receiveFailureMeaning(WSAGetLastError(), reportUnreachable_, lastSentTo_))
            return *meaning;
        received = sizeof buffer; // longer than any packet: kept as too long
    }
    return {Datagram{QByteArray(buffer, received), endpointOf(from), arrivedAt}, std::nullopt};
}

std::vector<NativeSocket> readableAmong(const std::vector<NativeSocket>& sockets,
                                        std::chrono::milliseconds wait) {
    std::vector<WSAPOLLFD> waiting;
    for (const NativeSocket socket : sockets)
        waiting.push_back({static_cast<SOCKET>(socket), POLLRDNORM, 0});
    std::vector<NativeSocket> ready;
    if (WSAPoll(waiting.data(), static_cast<ULONG>(waiting.size()),
                static_cast<INT>(wait.count())) <= 0)
        return ready;
    for (const WSAPOLLFD& polled : waiting)
        if (polled.revents & (POLLRDNORM | POLLERR | POLLHUP))
            ready.push_back(static_cast<NativeSocket>(polled.fd));
    return ready;
}

} // namespace velmarix::tftp
