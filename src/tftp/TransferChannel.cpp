#include "tftp/TransferChannel.h"

#include <algorithm>

namespace velmarix::tftp {

namespace {

using std::chrono::milliseconds;

// Waits are cut into slices this long, so a stop is seen soon.
constexpr milliseconds kStopCheck{50};

} // namespace

TransferChannel::TransferChannel(UdpSocket socket, Endpoint peer, bool peerFixed,
                                 ChannelLimits limits, std::function<bool()> keepGoing)
    : socket_(std::move(socket)), peer_(peer), peerFixed_(peerFixed), limits_(limits),
      keepGoing_(std::move(keepGoing)) {
    socket_.reportUnreachable();
}

void TransferChannel::send(const QByteArray& packet) const {
    if (giveUp_ && opcodeOf(packet) == ERROR)
        giveUp_();
    socket_.sendTo(packet, peer_);
}

void TransferChannel::answerStranger(const Datagram& datagram) {
    // Only a TFTP packet is told it is in the wrong transfer; never an error for an error (two
    // ends answering each other would never stop), and only so many a second.
    if (!looksLikeTftp(datagram.bytes) || opcodeOf(datagram.bytes) == ERROR ||
        !strangerReplies_.allow())
        return;
    socket_.sendTo(tftp::error(UnknownTransferId, QStringLiteral("Unknown transfer ID")),
                   datagram.from);
}

TransferChannel::FromPeer TransferChannel::receiveFromPeer(Clock::time_point until) {
    // The same slice each time (the socket's time-out is set only when it changes); a wait may
    // end up to a slice after `until`.
    const milliseconds slice =
        std::clamp(std::chrono::ceil<milliseconds>(timer_.timeout()), milliseconds(1), kStopCheck);
    while (Clock::now() < until) {
        Received received = socket_.receive(slice);
        if (!keepGoing_())
            return {};
        // Before the first answer only the address is known: the port we asked at is the
        // well-known one, which is where "unreachable" comes from too.
        if (received.unreachable && *received.unreachable == peer_)
            return {std::nullopt, true};
        if (!received.datagram)
            continue;
        const Datagram& datagram = *received.datagram;
        const bool fromPeer =
            peerFixed_ ? datagram.from == peer_ : datagram.from.address == peer_.address;
        if (!fromPeer) {
            answerStranger(datagram);
            continue;
        }
        if (datagram.bytes.size() < 4)
            continue; // too short to be anything; it costs no try
        return {std::move(received.datagram), false};
    }
    return {};
}

Awaited TransferChannel::exchange(const QByteArray& packet, const Accept& accept) {
    return exchange(QList<QByteArray>{packet}, accept, Start::Send);
}

Awaited TransferChannel::exchange(const QList<QByteArray>& packets, const Accept& accept,
                                  Start start) {
    // Each exchange starts when the transfer has just moved on; the peer has its silence limit
    // from here, however long the transfer has run.
    const Clock::time_point deadline = Clock::now() + limits_.silence;
    bool sending = start == Start::Send;
    for (int sends = 0;;) {
        if (!keepGoing_())
            return {Awaited::Kind::Stopped, {}, {}, sends};
        if (sending) {
            if (sends == limits_.maxSends)
                return {Awaited::Kind::Silent, {}, {}, sends};
            for (const QByteArray& packet : packets)
                socket_.sendTo(packet, peer_);
            ++sends;
        }
        const Clock::time_point sentAt = Clock::now();
        Clock::time_point waitUntil = std::min(sentAt + timer_.timeout(), deadline);
        const bool firstAnswer = !answered_;
        if (firstAnswer)
            waitUntil = std::min(waitUntil, started_ + limits_.firstAnswer);
        for (;;) {
            const FromPeer answer = receiveFromPeer(waitUntil);
            if (!keepGoing_())
                return {Awaited::Kind::Stopped, {}, {}, sends};
            if (answer.unreachable)
                return {Awaited::Kind::NoServer, {}, {}, sends};
            if (!answer.datagram)
                break;
            const QByteArray& bytes = answer.datagram->bytes;
            const bool error = opcodeOf(bytes) == ERROR;
            const bool accepted = !error && accept(bytes);
            if ((error || accepted) && !peerFixed_) {
                // The server's first answer fixes the port of the transfer.
                peer_ = answer.datagram->from;
                peerFixed_ = true;
            }
            answered_ = answered_ || error || accepted;
            if (error)
                return {
                    Awaited::Kind::PeerError, {}, parseError(bytes).value_or(ErrorPacket{}), sends};
            if (accepted) {
                if (standing_) {
                    // Given up a moment ago: that stands, and the keep-going test ends it.
                    Standing waiting = Standing::Waiting;
                    standing_->compare_exchange_strong(waiting, Standing::Answered);
                }
                // Only packets sent once, the moment the wait began, time the round trip.
                if (start == Start::Send && sends == 1)
                    timer_.answeredAfter(std::chrono::duration_cast<RetransmitTimer::Duration>(
                        Clock::now() - sentAt));
                return {Awaited::Kind::Accepted, bytes, {}, sends};
            }
            // A repeat or a packet out of order: wait on for the right one.
        }
        const Clock::time_point now = Clock::now();
        if (now >= deadline)
            return {Awaited::Kind::Silent, {}, {}, sends};
        if (firstAnswer && now >= started_ + limits_.firstAnswer)
            return {Awaited::Kind::Silent, {}, {}, sends};
        if (sending)
            timer_.timedOut();
        sending = true;
    }
}

void TransferChannel::dally(const std::function<bool(const QByteArray&)>& isRepeat,
                            const QByteArray& answer) {
    const Clock::time_point until = Clock::now() + dallyStay();
    for (;;) {
        const FromPeer packet = receiveFromPeer(until);
        if (!packet.datagram || opcodeOf(packet.datagram->bytes) == ERROR)
            return;
        if (isRepeat(packet.datagram->bytes))
            send(answer);
    }
}

std::chrono::steady_clock::duration TransferChannel::dallyStay() const {
    return std::min<RetransmitTimer::Duration>(timer_.timeout() * 3, RetransmitTimer::Longest);
}

} // namespace velmarix::tftp
