#include "fleet/ConverterProbe.h"

#include "common/Ipv4Text.h"
#include "fleet/WorkerPinger.h"
#include "image/DeviceImage.h"
#include "tftp/TftpClient.h"

namespace velmarix::fleet {

Probe readConverter(std::uint32_t address, const ProbeLimits& limits, std::stop_token stop,
                    const updater::BusyNotice& told) {
    Probe probe;
    probe.address = address;
    tftp::ClientLimits tftpLimits;
    tftpLimits.firstAnswer = limits.firstAnswer;
    tftpLimits.silence = limits.silence;
    const tftp::TftpClient client({address, limits.port}, tftpLimits);
    // Without a socket of our own nothing was asked: the address was not looked at, whatever
    // it holds.
    QString noSocket;
    bool busy = false; // the last try's answer
    // A little more than an image, so a longer file shows as what it is.
    const Result<QByteArray> read = updater::whileBusyOrAway(
        limits.busy, limits.away, stop, told, [&](bool& moved) -> Result<QByteArray> {
            Result<tftp::UdpSocket> socket = tftp::TftpClient::openSocket();
            if (!socket.ok()) {
                noSocket = socket.error();
                return socket.status();
            }
            Result<QByteArray> got = client.get(
                std::move(socket.value()), QString::fromLatin1(build::Device_Image_File),
                Image_Size + 1, [&moved](qint64, qint64) { return moved = true; }, stop);
            busy = tftp::isBusyRefusal(got.status());
            return got;
        });
    if (!noSocket.isEmpty()) {
        probe.kind = Probe::Kind::Stopped;
        probe.reason = QStringLiteral("no socket for the read: %1").arg(noSocket);
        return probe;
    }
    // Stopped while it waited for a busy converter: a converter, seen but not read.
    if (stop.stop_requested() && !busy) {
        probe.kind = Probe::Kind::Stopped;
        return probe;
    }
    probe.kind = Probe::Kind::NoConverter;
    if (!read.ok()) {
        // "Reading bank.bin failed: the device answered ..." without its head.
        probe.reason = read.error().section(QStringLiteral(": "), 1);
        if (busy)
            probe.kind = Probe::Kind::Busy;
        else if (tftp::isFileNotFound(read.status()))
            probe.kind = Probe::Kind::New;
        return probe;
    }
    probe.image = read.value();
    if (const Status valid = checkImageBytes(probe.image); !valid.ok()) {
        probe.reason = QStringLiteral("not a valid image: %1").arg(valid.error());
        return probe;
    }
    probe.kind = Probe::Kind::Converter;
    return probe;
}

Probe probeConverter(std::uint32_t address, platform::Pinger& pinger, std::uint16_t sequence,
                     const ProbeLimits& limits, std::stop_token stop,
                     const updater::BusyNotice& told) {
    // The request carries the address, as the configurator's ping does.
    const EchoOutcome echo =
        pinger.echo(address, dottedText(address).toLatin1(), sequence, limits.ping);
    if (echo != EchoOutcome::Answered) {
        Probe probe;
        probe.address = address;
        // Silent only when asked: an echo request that could not be sent says nothing of the
        // address, which was then not looked at.
        if (stop.stop_requested()) {
            probe.kind = Probe::Kind::Stopped;
            return probe;
        }
        probe.kind = echo == EchoOutcome::Failed ? Probe::Kind::Stopped : Probe::Kind::Silent;
        probe.reason = echo == EchoOutcome::Failed ? QStringLiteral("no echo request could be sent")
                                                   : QStringLiteral("no echo answer");
        return probe;
    }
    return readConverter(address, limits, std::move(stop), told);
}

Probe probeAddress(std::uint32_t address, std::uint16_t sequence, const ProbeLimits& limits,
                   std::stop_token stop, const updater::BusyNotice& told) {
    Probe probe{address, Probe::Kind::Stopped, {}, {}};
    const std::unique_ptr<platform::Pinger> pinger = workerPinger(probe.reason);
    return pinger ? probeConverter(address, *pinger, sequence, limits, std::move(stop), told)
                  : probe;
}

PlantState stateOf(Probe::Kind kind) {
    switch (kind) {
    case Probe::Kind::Converter:
        return PlantState::Converter;
    case Probe::Kind::New:
        return PlantState::New;
    case Probe::Kind::NoConverter:
        return PlantState::NoConverter;
    case Probe::Kind::Silent:
        return PlantState::Silent;
    case Probe::Kind::Busy:
        return PlantState::Busy;
    case Probe::Kind::Stopped:
        break;
    }
    return PlantState::NotLookedAt;
}

} // namespace velmarix::fleet
