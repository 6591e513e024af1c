/*
 * Carries one whole file to or from a TFTP server per call. A short-lived transfer object sends
 * the request with its options, takes the block size and window from the first accepted answer,
 * and hands over to the shared sending or receiving loop. Failures come back as text: the loops'
 * outcomes are put into words in one place, and the public calls put the file's name in front. The
 * predicates between them recognise a failure by how that text ends, so wording and predicates
 * have to change together.
 */
#include "tftp/TftpClient.h"

#include "tftp/BlockTransfer.h"
#include "tftp/LastAckKeeper.h"

#include <optional>

namespace velmarix::tftp {

namespace {

// Our own refusal is looked at first, because a loop that refuses leaves `awaited` at its defaults
// and its kind then says nothing about the end.
QString failureText(const TransferFailure& failure) {
    if (failure.refusal)
        return failure.refusal->reason;
    const Awaited& awaited = failure.awaited;
    switch (awaited.kind) {
    case Awaited::Kind::PeerError:
        return awaited.error.message.isEmpty()
                   ? QStringLiteral("the device refused it (TFTP error %1)").arg(awaited.error.code)
                   : QStringLiteral("the device answered \"%1\" (TFTP error %2)")
                         .arg(awaited.error.message)
                         .arg(awaited.error.code);
    case Awaited::Kind::NoServer:
        return QStringLiteral("no TFTP server answers at the device's address");
    case Awaited::Kind::Stopped:
        return QStringLiteral("stopped");
    case Awaited::Kind::Silent:
    case Awaited::Kind::Accepted:
        break;
    }
    return QStringLiteral("no answer from the device");
}

// Sends nothing: the loops have already told the peer of a refusal.
Status failed(const TransferFailure& failure) {
    return Status::failure(failureText(failure));
}

// Good for one transfer. It keeps references to the caller's progress and limits, and its
// channel's callback holds `this`, so it must neither outlive those arguments nor be moved.
class Transfer {
public:
    Transfer(UdpSocket socket, Endpoint server, const ClientLimits& limits,
             const TransferProgress& progress, std::stop_token stop)
        : progress_(progress), limits_(limits), stop_(std::move(stop)),
          channel_(std::move(socket), server, false, limits,
                   [this] { return !stop_.stop_requested(); }) {}

    // An OACK needs no ACK of its own here: block 1, the first thing the sending loop sends,
    // answers it.
    Status put(const QString& name, const QByteArray& bytes) {
        const Awaited first = channel_.exchange(
            request(WRQ, name, asked(QString::number(bytes.size()))), [](const QByteArray& p) {
                return opcodeOf(p) == OACK || (opcodeOf(p) == ACK && blockOf(p) == 0);
            });
        if (first.kind != Awaited::Kind::Accepted)
            return failed({first, std::nullopt});
        BlockTerms terms; // a plain ACK: the server takes no options
        if (opcodeOf(first.packet) == OACK) {
            const OptionAnswer agreement =
                readOptionAnswer(first.packet, limits_.blockSize, askedWindow());
            if (!agreement.refusal.isEmpty())
                return refuse(OptionRefused, agreement.refusal);
            terms = {agreement.blockSize, agreement.windowSize};
        }
        const LoopEnd end = sendBlocks(
            channel_, terms,
            [&bytes](qint64 offset, int length) -> std::variant<QByteArray, Refusal> {
                // At the end of the bytes this yields a short or empty block, which the loop takes
                // as the last. With blocks of 512, 1024 bytes go as two full blocks and an empty
                // one read at offset 1024; an empty file is a single empty block.
                return bytes.mid(offset, length);
            },
            [this, total = bytes.size()](qint64 done) { return tell(done, total); });
        return end ? failed(*end) : Status::success();
    }

    // The size option goes out as 0, which asks the server to fill in the file's size. A server
    // that takes no options answers with block 1 at once, and that packet is passed to the loop as
    // already received.
    Result<QByteArray> get(const QString& name, qint64 maxBytes) {
        const Awaited first = channel_.exchange(
            request(RRQ, name, asked(QStringLiteral("0"))), [](const QByteArray& p) {
                return opcodeOf(p) == OACK || (opcodeOf(p) == DATA && blockOf(p) == 1);
            });
        if (first.kind != Awaited::Kind::Accepted)
            return failed({first, std::nullopt});
        BlockTerms terms;
        // Stays 0 when the server tells no size, and progress is then given 0 as the total.
        qint64 total = 0;
        std::optional<QByteArray> firstBlock = first.packet;
        if (opcodeOf(first.packet) == OACK) {
            const OptionAnswer agreement =
                readOptionAnswer(first.packet, limits_.blockSize, askedWindow());
            if (!agreement.refusal.isEmpty())
                return refuse(OptionRefused, agreement.refusal);
            // Refused before any block is taken; a size of exactly `maxBytes` passes.
            if (agreement.transferSize && *agreement.transferSize > maxBytes)
                return refuse(DiskFull, tooLarge(maxBytes));
            terms = {agreement.blockSize, agreement.windowSize};
            total = agreement.transferSize.value_or(0);
            firstBlock.reset(); // block 1 answers our ACK 0
        }
        QByteArray bytes;
        ReceiveSteps steps;
        // Checked again block by block, since the size may be untold or wrong. The check comes
        // before the append, so `bytes` never grows past the limit: with a limit of 1000 and
        // blocks of 512, a second full block would make 1024 and is refused, while one of 488
        // fits.
        steps.take = [&](const char* block, qsizetype size) -> std::optional<Refusal> {
            if (bytes.size() + size > maxBytes)
                return Refusal{DiskFull, tooLarge(maxBytes)};
            bytes.append(block, size);
            return std::nullopt;
        };
        steps.progress = [this, total](qint64 done) { return tell(done, total); };
        // The file is whole: the read returns now, and the keeper answers a repeat of the last
        // block (the server lost our last ACK) for as long as the read would have stayed.
        steps.waitAfterLastAck = [](TransferChannel& channel, std::uint16_t lastBlock) {
            // Stay and peer are read before the socket is taken out, as the order in which a
            // call's arguments are evaluated is not fixed. The loop returns right after this step
            // and does not use the channel again.
            const auto stay = channel.dallyStay();
            const Endpoint peer = channel.peer();
            LastAckKeeper::forReads().keep(channel.takeSocket(), peer, lastBlock, stay);
        };
        const LoopEnd end = receiveBlocks(channel_, terms, ack(0), std::move(firstBlock), steps);
        // Whatever arrived before a failure is dropped; a part of a file is never returned.
        if (end)
            return failed(*end);
        return bytes;
    }

private:
    // The window asked for; 0 when none is (lock-step).
    int askedWindow() const { return limits_.windowSize > 1 ? limits_.windowSize : 0; }

    // The options of a request: the block size, the window when one is asked, the size.
    QList<Option> asked(const QString& transferSize) const {
        QList<Option> options{{QStringLiteral("blksize"), QString::number(limits_.blockSize)}};
        if (askedWindow() > 0)
            options.append({QStringLiteral("windowsize"), QString::number(askedWindow())});
        options.append({QStringLiteral("tsize"), transferSize});
        return options;
    }

    // Without a callback the transfer goes on; a false from it makes the loop end with "stopped".
    bool tell(qint64 done, qint64 total) { return !progress_ || progress_(done, total); }

    // Tells the server why the transfer ends here, and the caller the same.
    Status refuse(ErrorCode code, const QString& reason) {
        // For refusals made before a loop runs; the loops send their own.
        channel_.send(error(code, reason));
        return Status::failure(reason);
    }

    static QString tooLarge(qint64 maxBytes) {
        return QStringLiteral("the device sent more than %1 bytes").arg(maxBytes);
    }

    const TransferProgress& progress_;
    const ClientLimits& limits_;
    // Declared before the channel, whose callback reads it, so it is set up first and destroyed
    // last.
    std::stop_token stop_;
    TransferChannel channel_;
};

} // namespace

bool isBusyRefusal(const Status& failure) {
    // The failure's text ends as failureText words the busy answer, whatever the head says.
    Awaited busy;
    busy.kind = Awaited::Kind::PeerError;
    busy.error = {NotDefined, busyText()};
    return !failure.ok() && failure.error().endsWith(failureText({busy, std::nullopt}));
}

// Matching from the bracket on keeps a longer code with the same last digit from passing. Our own
// refusals never match by their code, as their text leaves it out.
bool isFileNotFound(const Status& failure) {
    // As failureText words an error packet: its code last, with or without the server's words.
    return !failure.ok() &&
           failure.error().endsWith(QStringLiteral("(TFTP error %1)").arg(FileNotFound));
}

// Silence in the middle of a transfer is worded the same as silence after the request, so both
// count.
bool isUnanswered(const Status& failure) {
    // As failureText words a silent device and a port nobody serves.
    Awaited silent;
    Awaited nobody;
    nobody.kind = Awaited::Kind::NoServer;
    return !failure.ok() && (failure.error().endsWith(failureText({silent, std::nullopt})) ||
                             failure.error().endsWith(failureText({nobody, std::nullopt})));
}

Result<UdpSocket> TftpClient::openSocket() {
    // Port 0 lets the system pick a free port, which serves as this end's transfer ID; address 0
    // binds to every interface.
    return UdpSocket::bound(Endpoint{0, 0});
}

TftpClient::TftpClient(Endpoint server, ClientLimits limits) : server_(server), limits_(limits) {}

Status TftpClient::put(const QString& remoteName, const QByteArray& bytes,
                       const TransferProgress& progress, std::stop_token stop) const {
    const QString what = QStringLiteral("Sending %1 failed: %2");
    Result<UdpSocket> socket = openSocket();
    if (!socket.ok())
        return Status::failure(what.arg(remoteName, socket.error()));
    const Status sent = Transfer(std::move(socket.value()), server_, limits_, progress, stop)
                            .put(remoteName, bytes);
    // Both arguments are filled in at one go, so a file name that contains "%2" is left as it is.
    return sent.ok() ? sent : Status::failure(what.arg(remoteName, sent.error()));
}

Result<QByteArray> TftpClient::get(const QString& remoteName, qint64 maxBytes,
                                   const TransferProgress& progress, std::stop_token stop) const {
    Result<UdpSocket> socket = openSocket();
    if (!socket.ok())
        return Status::failure(
            QStringLiteral("Reading %1 failed: %2").arg(remoteName, socket.error()));
    // The overload adds the "Reading" text to its own failures, so only a socket failure is worded
    // here and no text gets it twice.
    return get(std::move(socket.value()), remoteName, maxBytes, progress, std::move(stop));
}

// Uses up the caller's socket: after a whole file it passes to the keeper of last ACKs, otherwise
// it ends with the transfer.
Result<QByteArray> TftpClient::get(UdpSocket socket, const QString& remoteName, qint64 maxBytes,
                                   const TransferProgress& progress, std::stop_token stop) const {
    const QString what = QStringLiteral("Reading %1 failed: %2");
    Result<QByteArray> read =
        Transfer(std::move(socket), server_, limits_, progress, stop).get(remoteName, maxBytes);
    if (!read.ok())
        return Status::failure(what.arg(remoteName, read.error()));
    return read;
}

} // namespace velmarix::tftp
