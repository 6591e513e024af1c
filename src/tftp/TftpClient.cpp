/*
 * Sends or reads one file over TFTP and blocks the caller until the transfer ends. Each put or get
 * opens a socket of its own and runs one Transfer on it, so calls share no transfer state. A
 * Transfer works in lock step: it sends the request, settles the block size from the first answer,
 * then hands each packet to the channel with a test that recognises the one reply that moves it
 * on. A progress callback that returns false, or the stop token, ends the transfer early. Errors
 * come back as a Status, with the file name put in front at the outer level.
 */
#include "TftpClient.h"

#include <optional>

namespace velmarix::tftp {

namespace {

// Accepted is listed only to keep the switch complete: callers test for it before asking for a
// text. With no default branch, the compiler can warn when a new kind is added.
QString failureText(const Awaited& awaited) {
    switch (awaited.kind) {
    case Awaited::Kind::PeerError:
        return awaited.error.message.isEmpty()
                   ? QStringLiteral("the device refused it (TFTP error %1)").arg(awaited.error.code)
                   : QStringLiteral("the device answered \"%1\" (TFTP error %2)")
                         .arg(awaited.error.message)
                         .arg(awaited.error.code);
    case Awaited::Kind::TimeUp:
        return QStringLiteral("the transfer took too long");
    case Awaited::Kind::Stopped:
        return QStringLiteral("stopped");
    case Awaited::Kind::Silent:
    case Awaited::Kind::Accepted:
        break;
    }
    return QStringLiteral("no answer from the device");
}

// The block after `block`, past 65535 back to 0 as the common servers count.
std::uint16_t nextBlock(std::uint16_t block) {
    return static_cast<std::uint16_t>(block + 1);
}

// Serves a single put or get. It must stay where it was constructed, because the channel's
// callback captures `this`, and it must not outlive the progress callback and limits it refers to.
class Transfer {
public:
    Transfer(UdpSocket socket, Endpoint server, const ClientLimits& limits,
             const TransferProgress& progress, std::stop_token stop)
        : progress_(progress), limits_(limits), stop_(std::move(stop)),
          channel_(std::move(socket), server, false, limits,
                   [this] { return goOn_ && !stop_.stop_requested(); }) {}

    Status put(const QString& name, const QByteArray& bytes) {
        const Awaited first = channel_.exchange(
            request(WRQ, name,
                    {{QStringLiteral("blksize"), QString::number(limits_.blockSize)},
                     {QStringLiteral("tsize"), QString::number(bytes.size())}}),
            [](const QByteArray& p) {
                // A server that knows options answers with OACK, one that does not with a plain
                // ACK of block 0. Either one opens the way for block 1.
                return opcodeOf(p) == OACK || (opcodeOf(p) == ACK && blockOf(p) == 0);
            });
        if (first.kind != Awaited::Kind::Accepted)
            return fail(first);
        int blockSize = DefaultBlockSize; // a plain ACK: the server takes no options
        if (opcodeOf(first.packet) == OACK) {
            const OptionAnswer agreement = readOptionAnswer(first.packet, limits_.blockSize);
            if (!agreement.refusal.isEmpty())
                return refuse(OptionRefused, agreement.refusal);
            blockSize = agreement.blockSize;
        }
        // A block shorter than the block size marks the end. 2048 bytes in blocks of 512 therefore
        // go out as four full blocks and an empty fifth, and an empty file as one empty block.
        std::uint16_t block = 1;
        for (qsizetype at = 0;; at += blockSize, block = nextBlock(block)) {
            const QByteArray payload = bytes.mid(at, blockSize);
            const Awaited acked =
                channel_.exchange(data(block, payload), [block](const QByteArray& p) {
                    // The block number must match, so a late ACK of an earlier block is not taken
                    // for the answer to this one.
                    return opcodeOf(p) == ACK && blockOf(p) == block;
                });
            if (acked.kind != Awaited::Kind::Accepted)
                return fail(acked);
            if (!tell(at + payload.size(), bytes.size()))
                return refuse(NotDefined, QStringLiteral("stopped"));
            if (payload.size() < blockSize)
                return Status::success();
        }
    }

    // Both openings lead to the same loop with block 1 in `packet`: a server without options sends
    // it at once, while one that answered with OACK sends it after the ACK of block 0.
    Result<QByteArray> get(const QString& name, qint64 maxBytes) {
        const Awaited first = channel_.exchange(
            request(RRQ, name,
                    {{QStringLiteral("blksize"), QString::number(limits_.blockSize)},
                     {QStringLiteral("tsize"), QStringLiteral("0")}}),
            [](const QByteArray& p) {
                return opcodeOf(p) == OACK || (opcodeOf(p) == DATA && blockOf(p) == 1);
            });
        if (first.kind != Awaited::Kind::Accepted)
            return fail(first);
        int blockSize = DefaultBlockSize;
        qint64 total = 0;
        QByteArray packet = first.packet;
        if (opcodeOf(packet) == OACK) {
            const OptionAnswer agreement = readOptionAnswer(packet, limits_.blockSize);
            if (!agreement.refusal.isEmpty())
                return refuse(OptionRefused, agreement.refusal);
            // Gives up before any data flows when the announced size is already too large. The
            // loop checks again, since the size may be absent or wrong.
            if (agreement.transferSize && *agreement.transferSize > maxBytes)
                return tooLarge(maxBytes);
            blockSize = agreement.blockSize;
            // A total of 0 tells the progress callback that the size is not known.
            total = agreement.transferSize.value_or(0);
            const Awaited data = channel_.exchange(ack(0), isBlock(1, blockSize));
            if (data.kind != Awaited::Kind::Accepted)
                return fail(data);
            packet = data.packet;
        } else if (packet.size() - 4 > blockSize) {
            // The first answer's test could not check this: which block size applies is known only
            // once the answer turns out not to be an OACK. Later blocks are checked by isBlock.
            return refuse(IllegalOperation, QStringLiteral("the device sent an oversized block"));
        }
        QByteArray bytes;
        for (std::uint16_t block = 1;; block = nextBlock(block)) {
            // The first four bytes of a DATA packet are the opcode and the block number.
            const qsizetype payload = packet.size() - 4;
            // Tested before appending, so the buffer never grows past the limit. With a limit of
            // 2048 and blocks of 512, the empty fifth block still passes, while a single byte in
            // it ends the transfer.
            if (bytes.size() + payload > maxBytes)
                return tooLarge(maxBytes);
            bytes.append(packet.constData() + 4, payload);
            if (!tell(bytes.size(), total))
                return refuse(NotDefined, QStringLiteral("stopped"));
            if (payload < blockSize) {
                // Sent without waiting, because no packet is due after the last ACK.
                channel_.send(ack(block));
                // Our last ACK may be lost: the last block comes again and is answered again.
                channel_.dally(
                    [block](const QByteArray& p) {
                        return opcodeOf(p) == DATA && blockOf(p) == block;
                    },
                    ack(block));
                return bytes;
            }
            // The ACK of this block is also the request for the next one, so the two form one
            // exchange.
            const Awaited next =
                channel_.exchange(ack(block), isBlock(nextBlock(block), blockSize));
            if (next.kind != Awaited::Kind::Accepted)
                return fail(next);
            packet = next.packet;
        }
    }

private:
    // Captures both values by copy, so the returned test stays valid after this call. A block
    // larger than agreed does not match.
    static std::function<bool(const QByteArray&)> isBlock(std::uint16_t block, int blockSize) {
        return [block, blockSize](const QByteArray& p) {
            return opcodeOf(p) == DATA && blockOf(p) == block && p.size() - 4 <= blockSize;
        };
    }

    // The result is also kept in `goOn_`, where the channel's callback sees it. Without a callback
    // the transfer goes on.
    bool tell(qint64 done, qint64 total) {
        goOn_ = !progress_ || progress_(done, total);
        return goOn_;
    }

    // Only a stop or a time limit on our side is reported to the server, which may still be
    // waiting. After PeerError it has already ended the transfer, and after Silent it has not been
    // answering.
    Status fail(const Awaited& awaited) {
        if (awaited.kind == Awaited::Kind::Stopped || awaited.kind == Awaited::Kind::TimeUp)
            channel_.send(error(NotDefined, failureText(awaited)));
        return Status::failure(failureText(awaited));
    }

    // Tells the server why the transfer ends here, and the caller the same.
    Status refuse(ErrorCode code, const QString& reason) {
        channel_.send(error(code, reason));
        return Status::failure(reason);
    }

    Status tooLarge(qint64 maxBytes) {
        return refuse(DiskFull, QStringLiteral("the device sent more than %1 bytes").arg(maxBytes));
    }

    const TransferProgress& progress_;
    const ClientLimits& limits_;
    std::stop_token stop_;
    bool goOn_ = true;
    // Declared last, so the members its callback reads, `goOn_` and `stop_`, are constructed
    // before it and destroyed after it.
    TransferChannel channel_;
};

// Address 0 and port 0 leave the choice to the system. A fresh port for each transfer matters in
// TFTP, where the port pair identifies the transfer.
Result<UdpSocket> clientSocket() {
    return UdpSocket::bound(Endpoint{0, 0});
}

} // namespace

TftpClient::TftpClient(Endpoint server, ClientLimits limits) : server_(server), limits_(limits) {}

Status TftpClient::put(const QString& remoteName, const QByteArray& bytes,
                       const TransferProgress& progress, std::stop_token stop) const {
    const QString what = QStringLiteral("Sending %1 failed: %2");
    Result<UdpSocket> socket = clientSocket();
    if (!socket.ok())
        return Status::failure(what.arg(remoteName, socket.error()));
    // The temporary lives until the end of this statement, longer than the references it holds are
    // needed.
    const Status sent = Transfer(std::move(socket.value()), server_, limits_, progress, stop)
                            .put(remoteName, bytes);
    return sent.ok() ? sent : Status::failure(what.arg(remoteName, sent.error()));
}

Result<QByteArray> TftpClient::get(const QString& remoteName, qint64 maxBytes,
                                   const TransferProgress& progress, std::stop_token stop) const {
    const QString what = QStringLiteral("Reading %1 failed: %2");
    Result<UdpSocket> socket = clientSocket();
    if (!socket.ok())
        return Status::failure(what.arg(remoteName, socket.error()));
    Result<QByteArray> read = Transfer(std::move(socket.value()), server_, limits_, progress, stop)
                                  .get(remoteName, maxBytes);
    if (!read.ok())
        return Status::failure(what.arg(remoteName, read.error()));
    return read;
}

} // namespace velmarix::tftp
