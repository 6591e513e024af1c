#pragma once

#include "devicelink/PingSequence.h"

#include <QByteArray>
#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace velmarix::platform {

// ICMP echo requests to one IPv4 address at a time.
class Pinger {
public:
    virtual ~Pinger() = default;
    // Sends one request carrying `payload` and waits up to `wait` for its reply. Replies to other
    // requests (another process's, an earlier one of ours) are passed over.
    virtual EchoOutcome echo(std::uint32_t address, const QByteArray& payload,
                             std::uint16_t sequenceNumber, std::chrono::milliseconds wait) = 0;
};

// A pinger over the system's ICMP; nothing when the system gives us no way to send echoes.
std::unique_ptr<Pinger> openSystemPinger();
// The same, and when there is none, `whyNot` says why in the system's words.
std::unique_ptr<Pinger> openSystemPingerTelling(QString& whyNot);

using PingerFactory = std::function<std::unique_ptr<Pinger>()>;

// A host name's IPv4 address from the system resolver (this may take a while); nothing when it
// has none.
std::optional<std::uint32_t> systemHostAddress(const QString& hostName);

using HostResolver = std::function<std::optional<std::uint32_t>(const QString& hostName)>;

// The address for a typed text: four decimal numbers directly, a host name (isHostName) through
// `resolve`, which sees nothing else; nothing when neither gives an IPv4 address, or when the
// address cannot be one converter (canBeOneConverter), so nothing is ever sent to it.
std::optional<std::uint32_t> resolveIPv4(const QString& text,
                                         const HostResolver& resolve = systemHostAddress);

// The whole sequence for the address text as typed: resolve it, open a pinger, ping. Blocks;
// the window runs it on a thread of its own.
PingResult pingAddress(const QString& addressText, const PingerFactory& openPinger,
                       const PingLimits& limits, std::stop_token stop = {});

} // namespace velmarix::platform
