#pragma once

#include "common/BuildSettings.h"
#include "deviceupdate/BusyRetry.h"
#include "plant/PlantState.h"
#include "platform/Pinger.h"

#include <QByteArray>
#include <QString>
#include <chrono>
#include <cstdint>
#include <stop_token>

namespace velmarix::fleet {

struct ProbeLimits {
    std::chrono::milliseconds ping{1000};        // one echo request
    std::chrono::milliseconds firstAnswer{2000}; // the TFTP read's first answer
    std::chrono::milliseconds silence{5000};     // the TFTP read, once it has begun
    std::uint16_t port = build::Updater_Port;
    updater::BusyRetry busy; // a read the converter answers busy is asked for again so
    // and one it does not answer at all (restarting) so; none for a scan, whose silent
    // addresses are simply not converters
    updater::AwayRetry away{.retries = 0};
};

// What one address turned out to be.
struct Probe {
    enum class Kind {
        Converter,   // served a 2048-byte image with a valid checksum
        New,         // a converter without a configuration yet: its TFTP server answers "file
                     // not found" for the image
        NoConverter, // answers the echo, but no TFTP server, no TFTP answer, a TFTP error or
                     // no valid image
        Busy,        // a converter, still serving another transfer after every try: not read
        Silent,      // no echo answer
        Stopped,     // not looked at: stopped, or no echo request or socket to ask with (the
                     // reason says which)
    };
    std::uint32_t address = 0;
    Kind kind = Kind::Silent;
    QString reason;   // why it is no converter, or silent
    QByteArray image; // what it served, valid or not
};

// Reads the converter's image (bank.bin, read only) at `address`, the way the updater's
// read-back does, asking again while it answers busy (`told` hears each wait).
Probe readConverter(std::uint32_t address, const ProbeLimits& limits, std::stop_token stop = {},
                    const updater::BusyNotice& told = {});

// Pings `address` once with `pinger`; when it answers, reads its image.
Probe probeConverter(std::uint32_t address, platform::Pinger& pinger, std::uint16_t sequence,
                     const ProbeLimits& limits, std::stop_token stop = {},
                     const updater::BusyNotice& told = {});

// The same with a pinger of its own, for one worker of plant work: without one the address is
// not looked at, and the reason says why.
Probe probeAddress(std::uint32_t address, std::uint16_t sequence, const ProbeLimits& limits,
                   std::stop_token stop = {}, const updater::BusyNotice& told = {});

// The state a probe ends as in every report: not looked at when it was stopped or could not ask,
// busy when the converter never had time for the read.
PlantState stateOf(Probe::Kind kind);

} // namespace velmarix::fleet
