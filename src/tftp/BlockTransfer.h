#pragma once

#include "tftp/TransferChannel.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <variant>

// The one sending loop and the one receiving loop of a transfer, which the client and the
// converter's server both run: blocks numbered from 1 and wrapping past 65535 to 0, the agreed
// block size as a bound (a longer datagram is refused, never cut), repeats passed over, the
// last ACK and the wait after it. Blocks go a window at a time (RFC 7440; a window of 1 is
// RFC 1350's lock-step): the receiver acknowledges the window's last block, or the last block it
// has in order when one is missing, and the sender goes on after the block acknowledged.
namespace velmarix::tftp {

// Our own reason to end a transfer; the loops send it to the peer as an error packet.
struct Refusal {
    ErrorCode code = NotDefined;
    QString reason;
};

// How a loop ended when it did not end well: the peer's doing (its error, its silence, a stop)
// or our own refusal, already sent to the peer.
struct TransferFailure {
    Awaited awaited;
    std::optional<Refusal> refusal;
};
using LoopEnd = std::optional<TransferFailure>; // nothing: the whole file went

// Told how many bytes have moved; false stops the transfer.
using BlockProgress = std::function<bool(qint64 done)>;

// Up to `length` bytes of the file from `offset` (fewer only at its end), or why not.
using BlockReader = std::function<std::variant<QByteArray, Refusal>(qint64 offset, int length)>;

// The block size and window both ends agreed on.
struct BlockTerms {
    int blockSize = DefaultBlockSize;
    int windowSize = DefaultWindowSize;
};

// Sends the file a window at a time to a peer that has agreed to take it (after its ACK 0 or the
// OACK's answer); on silence the window goes again from the first block not acknowledged.
// `lastBlockGoes` is told when the last block is about to go first: what is left is waiting for
// its ACK.
LoopEnd sendBlocks(TransferChannel& channel, BlockTerms terms, const BlockReader& read,
                   const BlockProgress& progress, const std::function<void()>& lastBlockGoes = {});

struct ReceiveSteps {
    // Takes each block's bytes in order; a refusal ends the transfer (a size bound, a store).
    std::function<std::optional<Refusal>(const char* bytes, qsizetype size)> take;
    // After the last block, before its ACK: a refusal goes to the peer instead of the ACK.
    std::function<std::optional<Refusal>()> finish;
    // The file is finished, its last ACK about to go: the peer may start anew as soon as it
    // has it, so whatever the transfer holds is given up here.
    std::function<void()> beforeLastAck;
    // Waits for a repeat of the last block in the caller's own way (a server hands the socket to
    // its LastAckKeeper); without it, the loop stays a few of its time-outs on this thread.
    std::function<void(TransferChannel& channel, std::uint16_t lastBlock)> waitAfterLastAck;
    BlockProgress progress;
};

// Receives the file a window at a time: `opening` (an ACK 0 or an OACK) is sent until block 1
// comes, unless `firstBlock` is already at hand. Blocks are taken in order only; a block ahead
// of the one awaited is answered once with the ACK of the last block in order, and silence with
// the same ACK. After the last ACK it answers a repeated last block a while (see
// ReceiveSteps::waitAfterLastAck).
LoopEnd receiveBlocks(TransferChannel& channel, BlockTerms terms, const QByteArray& opening,
                      std::optional<QByteArray> firstBlock, const ReceiveSteps& steps);

} // namespace velmarix::tftp
