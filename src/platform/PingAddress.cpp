#include "platform/Pinger.h"

#include "devicelink/PingAddress.h"

#include <QElapsedTimer>

#include <thread>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>
#endif

namespace velmarix::platform {

std::optional<std::uint32_t> resolveIPv4(const QString& text, const HostResolver& resolve) {
    std::optional<std::uint32_t> address = dottedDecimalAddress(text);
    if (!address && isHostName(text))
        address = resolve(text);
    // A name may stand for a group or broadcast address as well as a typed number may.
    if (!address || !canBeOneConverter(*address))
        return std::nullopt;
    return address;
}

std::optional<std::uint32_t> systemHostAddress(const QString& hostName) {
#ifdef _WIN32
    // The resolver needs Winsock started; once per process is enough, and it is never undone.
    static const bool winsockStarted = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    if (!winsockStarted)
        return std::nullopt;
#endif
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(hostName.toLatin1().constData(), nullptr, &hints, &found) != 0 || !found)
        return std::nullopt;
    const auto* in = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    const std::uint32_t address = ntohl(in->sin_addr.s_addr);
    freeaddrinfo(found);
    return address;
}

PingResult pingAddress(const QString& addressText, const PingerFactory& openPinger,
                       const PingLimits& limits, std::stop_token stop) {
    const std::optional<std::uint32_t> address = resolveIPv4(addressText);
    if (stop.stop_requested())
        return PingResult::Stopped;
    if (!address)
        return PingResult::AddressError;
    const std::unique_ptr<Pinger> pinger = openPinger();
    if (!pinger)
        return PingResult::AddressError;
    // The request carries the address text itself, as the device expects to see it.
    const QByteArray payload = addressText.toLatin1();
    QElapsedTimer clock;
    clock.start();
    PingSequenceTools tools;
    tools.echo = [&](int sequenceNumber, std::chrono::milliseconds wait) {
        QElapsedTimer attempt;
        attempt.start();
        const EchoOutcome outcome =
            pinger->echo(*address, payload, static_cast<std::uint16_t>(sequenceNumber), wait);
        // An answer without data, or a system that says "unreachable" at once, still takes its
        // attempt's time: the next request never follows at once, so nothing floods the net.
        if (outcome == EchoOutcome::NotAnswered)
            while (attempt.elapsed() < wait.count() && !stop.stop_requested())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return outcome;
    };
    tools.now = [&] { return std::chrono::milliseconds(clock.elapsed()); };
    tools.stopRequested = [&] { return stop.stop_requested(); };
    return runPingSequence(tools, limits);
}

} // namespace velmarix::platform
