#include "BlockTransfer.h"

namespace velmarix::tftp {

namespace {

// The block after `block`: past 65535 back to 0, as the common servers count.
std::uint16_t nextBlock(std::uint16_t block) {
    return static_cast<std::uint16_t>(block + 1);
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

LoopEnd sendBlocks(TransferChannel& channel, int blockSize, const BlockReader& read,
                   const BlockProgress& progress, const std::function<void()>& lastBlockGoes) {
    std::uint16_t block = 1;
    for (qint64 at = 0;; block = nextBlock(block)) {
        std::variant<QByteArray, Refusal> payload = read(at, blockSize);
        if (Refusal* refusal = std::get_if<Refusal>(&payload))
            return refuse(channel, std::move(*refusal));
        const QByteArray& bytes = std::get<QByteArray>(payload);
        if (bytes.size() < blockSize && lastBlockGoes)
            lastBlockGoes();
        // Only the ACK of this block moves on: a repeated ACK of the one before is passed
        // over, never answered with the block again (the Sorcerer's Apprentice).
        const Awaited acked = channel.exchange(data(block, bytes), [block](const QByteArray& p) {
            return opcodeOf(p) == ACK && blockOf(p) == block;
        });
        if (acked.kind != Awaited::Kind::Accepted)
            return ended(channel, acked);
        at += bytes.size();
        if (progress && !progress(at))
            return refuse(channel, stopped());
        if (bytes.size() < blockSize)
            return std::nullopt;
    }
}

LoopEnd receiveBlocks(TransferChannel& channel, int blockSize, const QByteArray& opening,
                      std::optional<QByteArray> firstBlock, const ReceiveSteps& steps) {
    const auto isBlock = [](std::uint16_t number) {
        return
            [number](const QByteArray& p) { return opcodeOf(p) == DATA && blockOf(p) == number; };
    };
    std::uint16_t block = 1;
    QByteArray packet;
    if (firstBlock) {
        packet = std::move(*firstBlock);
    } else {
        Awaited first = channel.exchange(opening, isBlock(block));
        if (first.kind != Awaited::Kind::Accepted)
            return ended(channel, std::move(first));
        packet = std::move(first.packet);
    }
    qint64 done = 0;
    for (;;) {
        const qsizetype payload = packet.size() - 4;
        if (payload > blockSize)
            return refuse(channel, {IllegalOperation,
                                    QStringLiteral("block %1 is longer than the agreed %2 bytes")
                                        .arg(block)
                                        .arg(blockSize)});
        if (std::optional<Refusal> refusal = steps.take(packet.constData() + 4, payload))
            return refuse(channel, std::move(*refusal));
        done += payload;
        if (steps.progress && !steps.progress(done))
            return refuse(channel, stopped());
        if (payload < blockSize) {
            if (steps.finish) {
                if (std::optional<Refusal> refusal = steps.finish())
                    return refuse(channel, std::move(*refusal));
            }
            if (steps.beforeLastAck)
                steps.beforeLastAck();
            channel.send(ack(block));
            // Our last ACK may be lost: the last block comes again and is answered again.
            if (steps.waitAfterLastAck)
                steps.waitAfterLastAck(channel, block);
            else
                channel.dally(isBlock(block), ack(block));
            return std::nullopt;
        }
        Awaited next = channel.exchange(ack(block), isBlock(nextBlock(block)));
        if (next.kind != Awaited::Kind::Accepted)
            return ended(channel, std::move(next));
        packet = std::move(next.packet);
        block = nextBlock(block);
    }
}

} // namespace velmarix::tftp
