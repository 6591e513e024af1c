#include "tftp/BlockTransfer.h"

namespace velmarix::tftp {

namespace {

// A block's number on the wire: counted from 1, past 65535 back to 0, as the common servers
// count. The loops count blocks in 64 bits and send the low 16.
std::uint16_t wireNumber(qint64 block) {
    return static_cast<std::uint16_t>(block);
}

// How far `number` is past `from` on the wire, wrapping.
std::uint16_t distance(std::uint16_t from, std::uint16_t number) {
    return static_cast<std::uint16_t>(number - from);
}

LoopEnd refuse(TransferChannel& channel, Refusal refusal) {
    channel.send(error(refusal.code, refusal.reason));
    return TransferFailure{{}, std::move(refusal)};
}

// The peer ended it, went silent or we were told to stop; a peer that may still listen is told.
LoopEnd ended(TransferChannel& channel, Awaited awaited) {
    if (awaited.kind == Awaited::Kind::Stopped)
        channel.send(error(NotDefined, QStringLiteral("stopped")));
    else if (awaited.kind == Awaited::Kind::Silent)
        channel.send(error(NotDefined, QStringLiteral("no answer")));
    return TransferFailure{std::move(awaited), std::nullopt};
}

Refusal stopped() {
    return {NotDefined, QStringLiteral("stopped")};
}

} // namespace

LoopEnd sendBlocks(TransferChannel& channel, BlockTerms terms, const BlockReader& read,
                   const BlockProgress& progress, const std::function<void()>& lastBlockGoes) {
    // The blocks sent and not yet acknowledged, from block `acked` + 1, and their sizes.
    QList<QByteArray> window;
    QList<qsizetype> sizes;
    qint64 acked = 0;
    qint64 ackedBytes = 0;
    qint64 readBytes = 0;
    bool lastRead = false;
    for (;;) {
        while (!lastRead && window.size() < terms.windowSize) {
            std::variant<QByteArray, Refusal> payload = read(readBytes, terms.blockSize);
            if (Refusal* refusal = std::get_if<Refusal>(&payload))
                return refuse(channel, std::move(*refusal));
            const QByteArray& bytes = std::get<QByteArray>(payload);
            readBytes += bytes.size();
            // A block shorter than agreed is the last, an empty one too.
            lastRead = bytes.size() < terms.blockSize;
            if (lastRead && lastBlockGoes)
                lastBlockGoes();
            window.append(data(wireNumber(acked + window.size() + 1), bytes));
            sizes.append(bytes.size());
        }
        // An ACK of a block of this window moves on; a repeated ACK of an earlier one (the one
        // before the window among them) is passed over, never answered with blocks again (the
        // Sorcerer's Apprentice).
        const std::uint16_t before = wireNumber(acked);
        const auto inWindow = [before, sent = window.size()](const QByteArray& p) {
            if (opcodeOf(p) != ACK)
                return false;
            const std::uint16_t ahead = distance(before, blockOf(p));
            return ahead >= 1 && ahead <= sent;
        };
        const Awaited got = channel.exchange(window, inWindow, TransferChannel::Start::Send);
        if (got.kind != Awaited::Kind::Accepted)
            return ended(channel, got);
        // The receiver has the blocks up to the one acknowledged; the next window starts after it.
        for (std::uint16_t n = distance(before, blockOf(got.packet)); n > 0; --n) {
            ackedBytes += sizes.takeFirst();
            window.removeFirst();
            ++acked;
        }
        if (progress && !progress(ackedBytes))
            return refuse(channel, stopped());
        if (lastRead && window.isEmpty())
            return std::nullopt;
    }
}

LoopEnd receiveBlocks(TransferChannel& channel, BlockTerms terms, const QByteArray& opening,
                      std::optional<QByteArray> firstBlock, const ReceiveSteps& steps) {
    const auto isBlock = [](std::uint16_t number) {
        return
            [number](const QByteArray& p) { return opcodeOf(p) == DATA && blockOf(p) == number; };
    };
    qint64 expected = 1;       // the block awaited
    int sinceAck = 0;          // blocks taken since the peer was last told where we stand
    bool ackDue = !firstBlock; // the opening goes first, unless block 1 answered the request
    qint64 gapAnswered = 0;    // the block awaited when a block ahead of it was last answered
    qint64 done = 0;
    QByteArray packet;
    bool atHand = false;
    if (firstBlock) {
        packet = std::move(*firstBlock);
        atHand = true;
    }
    for (;;) {
        if (!atHand) {
            const std::uint16_t awaited = wireNumber(expected);
            // Where we stand: the last block in order, or before any the opening.
            const QByteArray standing = expected == 1 ? opening : ack(wireNumber(expected - 1));
            const auto accept = [&](const QByteArray& p) {
                if (opcodeOf(p) != DATA)
                    return false;
                const std::uint16_t ahead = distance(awaited, blockOf(p));
                if (ahead == 0)
                    return true;
                // A block past the one awaited: that one was lost or is late. The sender is told
                // once where to go on from; the rest of its window is passed over, as are
                // repeats of blocks taken.
                if (ahead < terms.windowSize && gapAnswered != expected) {
                    gapAnswered = expected;
                    channel.send(standing);
                    sinceAck = 0;
                }
                return false;
            };
            Awaited next = channel.exchange({standing}, accept,
                                            ackDue ? TransferChannel::Start::Send
                                                   : TransferChannel::Start::Wait);
            if (next.kind != Awaited::Kind::Accepted)
                return ended(channel, std::move(next));
            if (next.sends > 0)
                sinceAck = 0; // the sender goes on from here with a window of its own
            packet = std::move(next.packet);
        }
        atHand = false;
        ackDue = false;
        const qsizetype payload = packet.size() - 4;
        if (payload > terms.blockSize)
            return refuse(channel, {IllegalOperation,
                                    QStringLiteral("block %1 is longer than the agreed %2 bytes")
                                        .arg(wireNumber(expected))
                                        .arg(terms.blockSize)});
        if (std::optional<Refusal> refusal = steps.take(packet.constData() + 4, payload))
            return refuse(channel, std::move(*refusal));
        done += payload;
        if (steps.progress && !steps.progress(done))
            return refuse(channel, stopped());
        if (payload < terms.blockSize) {
            if (steps.finish) {
                if (std::optional<Refusal> refusal = steps.finish())
                    return refuse(channel, std::move(*refusal));
            }
            if (steps.beforeLastAck)
                steps.beforeLastAck();
            const std::uint16_t last = wireNumber(expected);
            channel.send(ack(last));
            // Our last ACK may be lost: the last block comes again and is answered again.
            if (steps.waitAfterLastAck)
                steps.waitAfterLastAck(channel, last);
            else
                channel.dally(isBlock(last), ack(last));
            return std::nullopt;
        }
        ++expected;
        if (++sinceAck == terms.windowSize) {
            ackDue = true;
            sinceAck = 0;
        }
    }
}

} // namespace velmarix::tftp
