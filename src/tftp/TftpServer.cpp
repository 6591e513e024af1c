#include "tftp/TftpServer.h"

#include "common/TerminalText.h"
#include "tftp/BlockTransfer.h"
#include "tftp/TftpPacket.h"

#include <algorithm>
#include <system_error>

namespace velmarix::tftp {

namespace {

// What a log line quotes of a requested name; a name may be as long as a datagram.
constexpr qsizetype kMaxLoggedName = 64;

// How a site's holder names a client: never 0, which is "free".
std::uint64_t holderOf(Endpoint client) {
    return std::uint64_t{1} << 48 | std::uint64_t{client.address} << 16 | client.port;
}

// A site's one transfer, given back once: when the transfer ends, or as soon as an upload is
// stored and acknowledged.
class SiteHold {
public:
    explicit SiteHold(std::atomic<std::uint64_t>& holder) : holder_(&holder) {}
    ~SiteHold() { release(); }
    SiteHold(const SiteHold&) = delete;
    SiteHold& operator=(const SiteHold&) = delete;
    void release() {
        if (holder_)
            std::exchange(holder_, nullptr)->store(0);
    }

private:
    std::atomic<std::uint64_t>* holder_;
};

// One transfer with one client, from a port of its own (the transfer's identifier).
class Transfer {
public:
    Transfer(UdpSocket socket, Endpoint client, Request request, FileStore& store,
             std::atomic<std::uint64_t>& siteHolder, LastAckKeeper& lastAcks,
             const ServerLimits& limits, std::atomic<Standing>& standing, std::stop_token stop)
        : request_(std::move(request)), store_(store), hold_(siteHolder), lastAcks_(lastAcks),
          standing_(standing), stop_(std::move(stop)), largestWindow_(limits.windowSize),
          options_(limits.options ? knownOptions(request_.options) : KnownOptions{}),
          channel_(std::move(socket), client, true, limits.channel,
                   [this] { return !stop_.stop_requested() && standing_ != Standing::GivenUp; }) {
        // Refused or failed: the site is free before the client hears so.
        channel_.beforeEnding([this] { hold_.release(); });
        channel_.tellAnswered(&standing);
    }

    // What happened, for the log.
    QString run() {
        if (request_.mode != QLatin1String("octet"))
            return refuse({IllegalOperation, QStringLiteral("only octet mode is supported")});
        return request_.opcode == WRQ ? receive() : send();
    }

private:
    QString refuse(const Refusal& refusal) {
        channel_.send(error(refusal.code, refusal.reason));
        return QStringLiteral("refused: %1").arg(refusal.reason);
    }

    QString failed(const TransferFailure& failure) const {
        if (standing_ == Standing::GivenUp)
            return QStringLiteral("failed: the client never answered; its place went to a new "
                                  "request");
        if (failure.refusal)
            return QStringLiteral("refused: %1").arg(failure.refusal->reason);
        switch (failure.awaited.kind) {
        case Awaited::Kind::PeerError:
            return QStringLiteral("failed: the client ended it: %1")
                .arg(failure.awaited.error.message);
        case Awaited::Kind::Stopped:
            return QStringLiteral("failed: the simulator stops");
        case Awaited::Kind::NoServer:
            return QStringLiteral("failed: the client's port is closed");
        default:
            return QStringLiteral("failed: the client went silent");
        }
    }

    // The options agreed, taken once and only when well-formed; empty when none were asked
    // (or this server takes none). A window larger than ours is answered with ours.
    QList<Option> agreeOptions(qint64 size) {
        const KnownOptions& known = options_;
        QList<Option> agreed;
        if (known.blockSize) {
            terms_.blockSize = *known.blockSize;
            agreed.append({QStringLiteral("blksize"), QString::number(terms_.blockSize)});
        }
        if (known.windowSize) {
            terms_.windowSize = std::min(*known.windowSize, std::max(largestWindow_, 1));
            agreed.append({QStringLiteral("windowsize"), QString::number(terms_.windowSize)});
        }
        if (known.transferSize)
            agreed.append({QStringLiteral("tsize"),
                           QString::number(request_.opcode == RRQ ? size : *known.transferSize)});
        return agreed;
    }

    QString receive() {
        // A size of 0 is what curl announces when it does not know the size: no size.
        std::optional<qint64> announced = options_.transferSize;
        if (announced == 0)
            announced.reset();
        auto opened = store_.openForWriting(request_.fileName, announced);
        if (const Refusal* refusal = std::get_if<Refusal>(&opened))
            return refuse(*refusal);
        std::unique_ptr<FileSink> sink = std::move(std::get<std::unique_ptr<FileSink>>(opened));
        const QList<Option> agreed = agreeOptions(0);
        qint64 received = 0;
        ReceiveSteps steps;
        // An upload of another size than announced lost or gained bytes on the way (a datagram
        // cut short ends it early): it is refused and the file already there stays.
        steps.take = [&](const char* bytes, qsizetype size) -> std::optional<Refusal> {
            if (announced && received + size > *announced)
                return Refusal{IllegalOperation,
                               QStringLiteral("more than the %1 bytes announced").arg(*announced)};
            received += size;
            return sink->append(bytes, size);
        };
        steps.finish = [&]() -> std::optional<Refusal> {
            if (announced && received != *announced)
                return Refusal{IllegalOperation, QStringLiteral("%1 bytes came, %2 were announced")
                                                     .arg(received)
                                                     .arg(*announced)};
            return sink->finish();
        };
        // The upload is kept: its bytes go, and the site takes its next request while this
        // transfer only answers a repeat of the last block.
        steps.beforeLastAck = [&] {
            sink.reset();
            hold_.release();
        };
        // The client cannot finish without our last ACK: its repeats are answered for two of the
        // longest waits it may make, on the keeper's thread, not this one.
        steps.waitAfterLastAck = [this](TransferChannel& channel, std::uint16_t lastBlock) {
            lastAcks_.keep(channel.takeSocket(), channel.peer(), lastBlock,
                           2 * RetransmitTimer::Longest);
        };
        const LoopEnd end = receiveBlocks(
            channel_, terms_, agreed.isEmpty() ? ack(0) : oack(agreed), std::nullopt, steps);
        return end ? failed(*end) : QStringLiteral("%1 bytes stored").arg(received);
    }

    QString send() {
        auto opened = store_.openForReading(request_.fileName);
        if (const Refusal* refusal = std::get_if<Refusal>(&opened))
            return refuse(*refusal);
        const std::unique_ptr<FileSource> source =
            std::move(std::get<std::unique_ptr<FileSource>>(opened));
        const QList<Option> agreed = agreeOptions(source->size());
        if (!agreed.isEmpty()) {
            const Awaited acked = channel_.exchange(oack(agreed), [](const QByteArray& p) {
                return opcodeOf(p) == ACK && blockOf(p) == 0;
            });
            if (acked.kind != Awaited::Kind::Accepted)
                return failed({acked, std::nullopt});
        }
        const LoopEnd end = sendBlocks(
            channel_, terms_,
            [&source](qint64 offset, int length) { return source->read(offset, length); }, {},
            // Only the last ACK is awaited now: the site takes its next request.
            [this] { hold_.release(); });
        return end ? failed(*end) : QStringLiteral("%1 bytes sent").arg(source->size());
    }

    Request request_;
    FileStore& store_;
    SiteHold hold_;
    LastAckKeeper& lastAcks_;
    const std::atomic<Standing>& standing_;
    std::stop_token stop_;
    int largestWindow_;
    KnownOptions options_; // as asked; none when this server takes no options
    BlockTerms terms_;
    TransferChannel channel_;
};

} // namespace

Result<std::unique_ptr<TftpServer>> TftpServer::listen(const QList<ServedSite>& served, Log log,
                                                       ServerLimits limits, FaultRates faults) {
    std::vector<std::unique_ptr<Site>> sites;
    for (const ServedSite& one : served) {
        Result<UdpSocket> socket = UdpSocket::bound(one.where);
        if (!socket.ok())
            return Status::failure(QStringLiteral("Cannot listen: %1").arg(socket.error()));
        // On every address, each transfer answers from the one it was asked at.
        socket.value().tellArrivalAddress();
        if (faults.any())
            socket.value().passThrough(DatagramFaults::between(faults, one.where));
        sites.push_back(std::make_unique<Site>(std::move(socket.value()), one));
    }
    if (sites.empty())
        return Status::failure(QStringLiteral("No address to listen on."));
    return std::unique_ptr<TftpServer>(
        new TftpServer(std::move(sites), std::move(log), limits, faults));
}

TftpServer::TftpServer(std::vector<std::unique_ptr<Site>> sites, Log log, ServerLimits limits,
                       FaultRates faults)
    : sites_(std::move(sites)), log_(std::move(log)), limits_(limits), faults_(faults),
      lastAcks_(limits.keptAfterLastAck) {}

TftpServer::~TftpServer() {
    transfers_.clear();
}

void TftpServer::serve(const std::stop_token& stop) {
    std::vector<NativeSocket> listening;
    for (const auto& site : sites_)
        listening.push_back(site->socket.descriptor());
    while (!stop.stop_requested()) {
        const std::vector<NativeSocket> ready =
            readableAmong(listening, std::chrono::milliseconds(100));
        for (std::size_t i = 0; i < listening.size() && !stop.stop_requested(); ++i) {
            if (std::find(ready.begin(), ready.end(), listening[i]) == ready.end())
                continue;
            if (const Received received = sites_[i]->socket.receive(std::chrono::milliseconds(0));
                received.datagram)
                answer(*sites_[i], *received.datagram);
        }
    }
    // Every transfer ends before serving is over, so nothing logs after it.
    transfers_.clear();
}

void TftpServer::turnAway(Site& site, const Datagram& datagram, const QString& what,
                          const QString& reason) {
    if (site.replies.allow())
        site.socket.sendTo(busyError(), datagram.from);
    log_(QStringLiteral("%1: not started: %2").arg(what, reason));
}

void TftpServer::answer(Site& site, const Datagram& datagram) {
    const std::optional<Request> request = parseRequest(datagram.bytes);
    if (!request) {
        // Only a TFTP packet is told what was expected, never an error (two servers would
        // answer each other for ever), and only so many a second.
        if (looksLikeTftp(datagram.bytes) && opcodeOf(datagram.bytes) != ERROR &&
            site.replies.allow())
            site.socket.sendTo(
                error(IllegalOperation, QStringLiteral("expected a read or write request")),
                datagram.from);
        return;
    }
    // A plant's log says which converter it was.
    const QString what =
        (sites_.size() > 1 ? site.served.where.text() + QStringLiteral(" ") : QString()) +
        QStringLiteral("%1 %2 %3")
            .arg(datagram.from.text(),
                 request->opcode == WRQ ? QStringLiteral("put") : QStringLiteral("get"),
                 shortExcerpt(request->fileName, kMaxLoggedName));
    if (!site.served.store->answersRequests()) {
        log_(QStringLiteral("%1: not answered: the device is silent").arg(what));
        return;
    }
    const std::uint64_t client = holderOf(datagram.from);
    if (std::uint64_t holder = 0; !site.holder.compare_exchange_strong(holder, client)) {
        if (holder == client)
            return; // a repeat of the request its transfer is answering
        return turnAway(site, datagram, what, QStringLiteral("another transfer is running here"));
    }
    // Ended tickets go first: a long demonstration keeps only the running transfers', and none
    // is given up for room that is already free.
    std::erase_if(tickets_, [](const auto& ticket) { return ticket->ended.load(); });
    if (transfers_.running() >= limits_.transfers && !makeRoom()) {
        site.holder = 0;
        return turnAway(site, datagram, what,
                        QStringLiteral("%1 transfers are running").arg(limits_.transfers));
    }
    // A new socket on the address the request came to, with a port of its own.
    const std::uint32_t address =
        site.served.where.address != 0 ? site.served.where.address : datagram.arrivedAt;
    Result<UdpSocket> socket = UdpSocket::bound({address, 0});
    if (!socket.ok()) {
        site.holder = 0;
        return turnAway(site, datagram, what, socket.error());
    }
    if (faults_.any())
        socket.value().passThrough(
            DatagramFaults::between(faults_, socket.value().local(), datagram.from));
    auto ticket = std::make_shared<Ticket>();
    try {
        transfers_.start([this, socket = std::make_shared<UdpSocket>(std::move(socket.value())),
                          from = datagram.from, request = *request, site = &site, what,
                          ticket](std::stop_token stop) {
            log_(QStringLiteral("%1: %2").arg(
                what, Transfer(std::move(*socket), from, request, *site->served.store, site->holder,
                               lastAcks_, limits_, ticket->standing, std::move(stop))
                          .run()));
            ticket->ended = true;
        });
        tickets_.push_back(std::move(ticket));
    } catch (const std::system_error& failure) {
        site.holder = 0;
        turnAway(site, datagram, what,
                 QStringLiteral("no thread: %1").arg(QString::fromLocal8Bit(failure.what())));
    }
}

bool TftpServer::makeRoom() {
    // Those given up end within a wait's slice; until they have, they count, and the process
    // never runs more than twice its transfers.
    if (transfers_.running() >= 2 * limits_.transfers)
        return false;
    // Oldest first, as they started. A client that answers while this looks keeps its transfer:
    // the step from waiting is taken once, by the channel or by this.
    for (const auto& ticket : tickets_) {
        Standing waiting = Standing::Waiting;
        if (ticket->standing.compare_exchange_strong(waiting, Standing::GivenUp))
            return true;
    }
    return false;
}

} // namespace velmarix::tftp
