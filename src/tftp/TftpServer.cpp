#include "TftpServer.h"

#include "TftpPacket.h"
#include "TransferChannel.h"
#include "common/AtomicFile.h"
#include "common/BuildSettings.h"
#include "common/Paths.h"
#include "common/RegularFile.h"
#include "common/TerminalText.h"
#include "devicelink/UpdaterArguments.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

namespace velmarix::tftp {

namespace {

const QString kImageName = QString::fromLatin1(build::Device_Image_File);
// A little more than an image, so a longer one is received and refused with its size.
constexpr qint64 kMaxImageBytes = 64 * 1024;
// Transfers served at once, by one converter and by a whole plant; more are asked to come back
// later.
constexpr std::size_t kMaxTransfers = 16;
constexpr std::size_t kMaxPlantTransfers = 64;
// A transfer that only waits a while after its last ACK (in case it was lost) costs a sleeping
// thread and no work; these are not counted above, but are bounded too.
constexpr std::size_t kThreadsPerSlot = 4;
// What a log line quotes of a requested name; a name may be as long as a datagram.
constexpr qsizetype kMaxLoggedName = 64;

QString loggedName(const QString& name) {
    const QString shown = withControlsAsQuestionMarks(name.left(kMaxLoggedName));
    return name.size() > kMaxLoggedName ? shown + QStringLiteral("...") : shown;
}

// Reads one of the device's files without following a link in its place; nothing when there
// is no regular file of a sensible size under that name.
std::optional<QByteArray> readOwnFile(const QString& path) {
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    QFile file;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_size > MaxFirmwareFileBytes ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    QByteArray bytes = file.read(MaxFirmwareFileBytes + 1);
    if (bytes.size() > MaxFirmwareFileBytes || file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

// Whether the device may put a file at `path`: nothing there yet, or a regular file (never a
// link, which would lead out of the folder, nor a device or a FIFO).
bool mayReplace(const QString& path) {
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return errno == ENOENT;
    return S_ISREG(status.st_mode);
}

// One transfer with one client, from a port of its own (the transfer's identifier).
class Transfer {
public:
    Transfer(UdpSocket socket, Endpoint client, Request request, const ConverterSite& site,
             std::atomic<std::size_t>& dallying, std::stop_token stop)
        : request_(std::move(request)), folder_(site.folder), refusesUploads_(site.refusesUploads),
          dallying_(dallying), stop_(std::move(stop)),
          channel_(std::move(socket), client, true, ChannelLimits{},
                   [this] { return !stop_.stop_requested(); }) {}

    // What happened, for the log.
    QString run() {
        const QString name = request_.fileName;
        const bool known =
            name == kImageName || name == QString::fromLatin1(build::Updater_Sim_File);
        if (request_.mode != QLatin1String("octet"))
            return refuse(IllegalOperation, QStringLiteral("only octet mode is supported"));
        if (!known)
            return refuse(AccessViolation,
                          QStringLiteral("this device keeps only bank.bin and sim40853.sim"));
        return request_.opcode == WRQ ? receive() : send();
    }

private:
    QString refuse(ErrorCode code, const QString& reason) {
        channel_.send(error(code, reason));
        return QStringLiteral("refused: %1").arg(reason);
    }

    static QString failed(const Awaited& awaited) {
        switch (awaited.kind) {
        case Awaited::Kind::PeerError:
            return QStringLiteral("failed: the client ended it: %1").arg(awaited.error.message);
        case Awaited::Kind::Stopped:
            return QStringLiteral("failed: the simulator stops");
        case Awaited::Kind::TimeUp:
            return QStringLiteral("failed: the transfer took too long");
        default:
            return QStringLiteral("failed: the client went silent");
        }
    }

    // The options agreed, taken once and only when well-formed; empty when none were asked.
    QList<Option> agreeOptions(qint64 size) {
        const KnownOptions known = knownOptions(request_.options);
        QList<Option> agreed;
        if (known.blockSize) {
            blockSize_ = *known.blockSize;
            agreed.append({QStringLiteral("blksize"), QString::number(blockSize_)});
        }
        if (known.transferSize)
            agreed.append({QStringLiteral("tsize"),
                           QString::number(request_.opcode == RRQ ? size : *known.transferSize)});
        return agreed;
    }

    QString receive() {
        if (refusesUploads_)
            return refuse(AccessViolation, QStringLiteral("this converter takes no uploads"));
        const QString path = joinPath(folder_, request_.fileName);
        if (!mayReplace(path))
            return refuse(AccessViolation,
                          QStringLiteral("%1 is not a regular file here").arg(request_.fileName));
        const qint64 limit =
            request_.fileName == kImageName ? kMaxImageBytes : MaxFirmwareFileBytes;
        const QList<Option> agreed = agreeOptions(0);
        if (const auto size = knownOptions(request_.options).transferSize; size && *size > limit)
            return refuse(DiskFull, QStringLiteral("the file is too large"));
        QByteArray received;
        std::uint16_t block = 1;
        QByteArray answer = agreed.isEmpty() ? ack(0) : oack(agreed);
        for (;;) {
            const Awaited packet = channel_.exchange(answer, [this, block](const QByteArray& p) {
                return opcodeOf(p) == DATA && blockOf(p) == block && p.size() - 4 <= blockSize_;
            });
            if (packet.kind != Awaited::Kind::Accepted)
                return failed(packet);
            const qsizetype payload = packet.packet.size() - 4;
            received.append(packet.packet.constData() + 4, payload);
            if (received.size() > limit)
                return refuse(DiskFull, QStringLiteral("the file is too large"));
            if (payload < blockSize_)
                break;
            answer = ack(block++);
        }
        if (request_.fileName == kImageName) {
            if (const Status image = checkImageBytes(received); !image.ok())
                return refuse(NotDefined, QStringLiteral("image refused: %1").arg(image.error()));
        }
        // Checked again just before: the folder may have changed during the transfer.
        if (!mayReplace(path))
            return refuse(AccessViolation,
                          QStringLiteral("%1 is not a regular file here").arg(request_.fileName));
        if (const Status stored = writeFileAtomically(path, received); !stored.ok())
            return refuse(DiskFull, QStringLiteral("cannot store: %1").arg(stored.error()));
        channel_.send(ack(block));
        // Our last ACK may be lost: the last block comes again and is answered again.
        ++dallying_;
        channel_.dally(
            [block](const QByteArray& p) { return opcodeOf(p) == DATA && blockOf(p) == block; },
            ack(block), TransferChannel::Dally::ForThePeer);
        --dallying_;
        return QStringLiteral("%1 bytes stored").arg(received.size());
    }

    QString send() {
        const std::optional<QByteArray> bytes = readOwnFile(joinPath(folder_, request_.fileName));
        if (!bytes)
            return refuse(FileNotFound, QStringLiteral("file not found"));
        const QList<Option> agreed = agreeOptions(bytes->size());
        if (!agreed.isEmpty()) {
            const Awaited acked = channel_.exchange(oack(agreed), [](const QByteArray& p) {
                return opcodeOf(p) == ACK && blockOf(p) == 0;
            });
            if (acked.kind != Awaited::Kind::Accepted)
                return failed(acked);
        }
        std::uint16_t block = 1;
        for (qsizetype at = 0;; at += blockSize_, ++block) {
            const QByteArray payload = bytes->mid(at, blockSize_);
            const Awaited acked =
                channel_.exchange(data(block, payload), [block](const QByteArray& p) {
                    return opcodeOf(p) == ACK && blockOf(p) == block;
                });
            if (acked.kind != Awaited::Kind::Accepted)
                return failed(acked);
            if (payload.size() < blockSize_)
                break;
        }
        return QStringLiteral("%1 bytes sent").arg(bytes->size());
    }

    Request request_;
    QString folder_;
    bool refusesUploads_;
    std::atomic<std::size_t>& dallying_;
    std::stop_token stop_;
    int blockSize_ = DefaultBlockSize;
    TransferChannel channel_;
};

} // namespace

Result<std::unique_ptr<TftpServer>> TftpServer::listen(const QList<ConverterSite>& sites, Log log,
                                                       std::shared_ptr<DatagramFaults> faults) {
    std::vector<Listener> listeners;
    for (const ConverterSite& site : sites) {
        Result<UdpSocket> socket = UdpSocket::bound(site.where);
        if (!socket.ok())
            return Status::failure(QStringLiteral("Cannot listen: %1").arg(socket.error()));
        if (faults)
            socket.value().passThrough(faults);
        listeners.push_back({std::move(socket.value()), site});
    }
    if (listeners.empty())
        return Status::failure(QStringLiteral("No address to listen on."));
    return std::unique_ptr<TftpServer>(
        new TftpServer(std::move(listeners), std::move(log), std::move(faults)));
}

TftpServer::TftpServer(std::vector<Listener> listeners, Log log,
                       std::shared_ptr<DatagramFaults> faults)
    : listeners_(std::move(listeners)), log_(std::move(log)), faults_(std::move(faults)) {}

TftpServer::~TftpServer() {
    transfers_.clear();
}

void TftpServer::serve(const std::atomic<bool>& stop) {
    std::vector<pollfd> waiting;
    for (const Listener& listener : listeners_)
        waiting.push_back({listener.socket.descriptor(), POLLIN, 0});
    while (!stop) {
        if (::poll(waiting.data(), waiting.size(), 100) <= 0)
            continue;
        for (std::size_t i = 0; i < waiting.size(); ++i) {
            if (!(waiting[i].revents & POLLIN))
                continue;
            if (const std::optional<Datagram> datagram =
                    listeners_[i].socket.receive(std::chrono::milliseconds(0)))
                answer(listeners_[i], *datagram);
        }
    }
    // Every transfer ends (told to stop) before serving is over, so nothing logs after it.
    transfers_.clear();
}

void TftpServer::answer(const Listener& listener, const Datagram& datagram) {
    const std::optional<Request> request = parseRequest(datagram.bytes);
    // An error is never answered: two servers answering each other's errors would never stop.
    if (!request && opcodeOf(datagram.bytes) == ERROR)
        return;
    if (!request) {
        listener.socket.sendTo(
            error(IllegalOperation, QStringLiteral("expected a read or write request")),
            datagram.from);
        return;
    }
    const std::pair client{datagram.from.address, datagram.from.port};
    {
        const std::lock_guard lock(clientsMutex_);
        if (busyClients_.contains(client))
            return;
    }
    const bool plant = listeners_.size() > 1;
    const std::size_t limit = plant ? kMaxPlantTransfers : kMaxTransfers;
    // In a plant each converter may be waiting after its own last upload, as a real one would
    // be: a rollout of every converter at once must not find the plant busy.
    const std::size_t threads = limit * kThreadsPerSlot + (plant ? listeners_.size() : 0);
    const std::size_t running = transfers_.running();
    if (running - std::min(running, dallying_.load()) >= limit || running >= threads) {
        listener.socket.sendTo(error(NotDefined, QStringLiteral("busy, try again later")),
                               datagram.from);
        return;
    }
    // A new socket on the site's address with a port of its own, talking to this client only.
    Result<UdpSocket> socket = UdpSocket::bound({listener.site.where.address, 0});
    if (!socket.ok())
        return; // the client hears nothing and asks again
    if (faults_)
        socket.value().passThrough(faults_);
    const QString what =
        QStringLiteral("%1 %2 %3")
            .arg(datagram.from.text(),
                 request->opcode == WRQ ? QStringLiteral("put") : QStringLiteral("get"),
                 loggedName(request->fileName));
    // A plant's log says which converter it was.
    const QString who =
        listeners_.size() > 1 ? listener.site.where.text() + QStringLiteral(" ") : QString();
    try {
        {
            const std::lock_guard lock(clientsMutex_);
            busyClients_.insert(client);
        }
        transfers_.start([this, socket = std::make_shared<UdpSocket>(std::move(socket.value())),
                          from = datagram.from, client, request = *request, site = listener.site,
                          what = who + what](std::stop_token stop) {
            const QString outcome =
                Transfer(std::move(*socket), from, request, site, dallying_, std::move(stop)).run();
            {
                const std::lock_guard lock(clientsMutex_);
                busyClients_.erase(client);
            }
            log_(QStringLiteral("%1: %2").arg(what, outcome));
        });
    } catch (const std::system_error&) {
        // No thread for it: the client hears nothing and asks again.
        const std::lock_guard lock(clientsMutex_);
        busyClients_.erase(client);
    }
}

} // namespace velmarix::tftp
