/*
 * Serves TFTP reads and writes of two known files in one folder. serve takes requests on the
 * listening socket and gives each accepted one a thread and a connected socket of its own, where a
 * Transfer checks the request and runs receive or send. Both move data in lockstep through
 * exchange, which repeats our last packet until the expected answer comes. The threads share the
 * folder and the log with the server, so they must have ended before the server goes; serve and
 * the destructor both clear transfers_ for that.
 */
#include "TftpServer.h"

#include "TftpPacket.h"
#include "common/AtomicFile.h"
#include "common/BuildSettings.h"
#include "common/Paths.h"
#include "common/RegularFile.h"
#include "common/TerminalText.h"
#include "update/UpdaterArguments.h"

#include <QElapsedTimer>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <system_error>

namespace velmarix::sim {

namespace {

const QString kImageName = QStringLiteral("bank.bin");
constexpr int kRetransmitMs = 1000;
// Repeats after the first sending, so a packet goes out at most six times.
constexpr int kRetries = 5;
// The block size that holds unless the client asks for another with blksize.
constexpr int kDefaultBlockSize = 512;
constexpr int kMaxBlockSize = 65464;
// A little more than an image, so a longer one is received and refused with its size.
constexpr qint64 kMaxImageBytes = 64 * 1024;
// Transfers served at once; more are asked to come back later.
constexpr std::size_t kMaxTransfers = 16;

sockaddr_in socketAddress(std::uint32_t address, std::uint16_t port) {
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_addr.s_addr = htonl(address);
    in.sin_port = htons(port);
    return in;
}

QString peerText(const sockaddr_in& peer) {
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
    return QStringLiteral("%1:%2").arg(QString::fromLatin1(text)).arg(ntohs(peer.sin_port));
}

// One transfer with one client, over a socket of its own (the transfer's identifier).
class Transfer {
public:
    // Takes over the socket and closes it in the destructor, however run ends.
    Transfer(int socket, tftp::Request request, QString folder, std::stop_token stop)
        : socket_(socket), request_(std::move(request)), folder_(std::move(folder)),
          stop_(std::move(stop)) {}
    ~Transfer() { ::close(socket_); }
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    // What happened, for the log.
    QString run() {
        const QString name = request_.fileName;
        // The client's file name must equal one of two fixed names, so joinPath further down is
        // given no other text from the client.
        const bool known =
            name == kImageName || name == QString::fromLatin1(build::Updater_Sim_File);
        if (request_.mode != QLatin1String("octet"))
            return refuse(tftp::IllegalOperation, QStringLiteral("only octet mode is supported"));
        if (!known)
            return refuse(tftp::AccessViolation,
                          QStringLiteral("this device keeps only bank.bin and sim40853.sim"));
        return request_.opcode == tftp::WRQ ? receive() : send();
    }

private:
    QString refuse(tftp::ErrorCode code, const QString& reason) {
        sendPacket(tftp::error(code, reason));
        return QStringLiteral("refused: %1").arg(reason);
    }

    void sendPacket(const QByteArray& packet) {
        ::send(socket_, packet.constData(), packet.size(), 0);
    }

    // The next packet from the client, or nothing after `waitMs`.
    std::optional<QByteArray> receivePacket(int waitMs) {
        pollfd waiting{socket_, POLLIN, 0};
        if (::poll(&waiting, 1, waitMs) <= 0)
            return std::nullopt;
        QByteArray packet(kMaxBlockSize + 4, Qt::Uninitialized);
        const ssize_t size = ::recv(socket_, packet.data(), packet.size(), 0);
        // Both DATA and ACK need four bytes for opcode and block number, so anything shorter, or a
        // failed read, counts as nothing received.
        if (size < 4)
            return std::nullopt;
        packet.truncate(size);
        return packet;
    }

    // Sends `packet` and waits for the answer `accept` takes, sending it again on silence.
    std::optional<QByteArray> exchange(const QByteArray& packet,
                                       const std::function<bool(const QByteArray&)>& accept) {
        // The stop token is looked at between waits, so a stop can take up to about a second to be
        // noticed here.
        for (int attempt = 0; attempt <= kRetries && !stop_.stop_requested(); ++attempt) {
            sendPacket(packet);
            QElapsedTimer clock;
            clock.start();
            for (;;) {
                // The clock starts with the sending and not with the last packet, so unwanted
                // packets do not put off the next repeat.
                const int left = kRetransmitMs - static_cast<int>(clock.elapsed());
                if (left <= 0 || stop_.stop_requested())
                    break;
                const std::optional<QByteArray> answer = receivePacket(left);
                // Leaving the inner loop starts the next attempt, which sends the packet again.
                if (!answer)
                    break;
                if (tftp::opcodeOf(*answer) == tftp::ERROR)
                    return std::nullopt;
                // A packet that is not accepted, such as a repeated older ACK, is passed over
                // without an answer. Sending again for each duplicate would double the traffic
                // from there on.
                if (accept(*answer))
                    return answer;
            }
        }
        return std::nullopt;
    }

    // Agrees to the options we know; the answer's options, empty when none were asked.
    QList<std::pair<QString, QString>> agreeOptions(qint64 size) {
        QList<std::pair<QString, QString>> agreed;
        for (const auto& [option, value] : request_.options) {
            if (option == QLatin1String("blksize")) {
                bool number = false;
                const int asked = value.toInt(&number);
                // A size that cannot be used leaves the option out of the answer, and the transfer
                // stays at the block size it had.
                if (!number || asked < 8)
                    continue;
                // The answer may be smaller than what was asked: 70000 becomes 65464. blockSize_
                // must match the number put into the answer, because both sides recognise the last
                // block by it.
                blockSize_ = std::min(asked, kMaxBlockSize);
                agreed.append({option, QString::number(blockSize_)});
            } else if (option == QLatin1String("tsize")) {
                // For a read we tell the file's size; for a write the client has told us, and its
                // value is sent back as it came.
                agreed.append(
                    {option, request_.opcode == tftp::RRQ ? QString::number(size) : value});
            }
        }
        return agreed;
    }

    QString receive() {
        const qint64 limit =
            request_.fileName == kImageName ? kMaxImageBytes : MaxFirmwareFileBytes;
        const QList<std::pair<QString, QString>> agreed = agreeOptions(0);
        // Refuses a file announced as too large before any data is sent. The value is just the
        // client's claim, and text that is no number reads as 0, so the received bytes are counted
        // below as well.
        for (const auto& [option, value] : agreed)
            if (option == QLatin1String("tsize") && value.toLongLong() > limit)
                return refuse(tftp::DiskFull, QStringLiteral("the file is too large"));
        // A write starts with our answer: an OACK when options were agreed, else an ACK for block
        // 0. Either one asks the client for block 1.
        QByteArray first = agreed.isEmpty() ? tftp::ack(0) : tftp::oack(agreed);
        QByteArray received;
        std::uint16_t block = 1;
        QByteArray answer = first;
        for (;;) {
            // Sending the previous ACK and waiting for the next block are one step. If that ACK
            // got lost, the client repeats the old block, which is not accepted here, and the ACK
            // goes out again when the second is up.
            const std::optional<QByteArray> packet = exchange(answer, [block](const QByteArray& p) {
                return tftp::opcodeOf(p) == tftp::DATA && tftp::blockOf(p) == block;
            });
            if (!packet)
                return QStringLiteral("failed: the client went silent");
            const QByteArray payload = packet->mid(4);
            received.append(payload);
            if (received.size() > limit)
                return refuse(tftp::DiskFull, QStringLiteral("the file is too large"));
            // A block shorter than the block size ends the file. With 512, a file of 1030 bytes
            // comes as 512, 512 and 6, and one of 1024 bytes as 512, 512 and an empty block.
            if (payload.size() < blockSize_)
                break;
            // Acknowledges the block just received and then moves on to the next. The last block
            // leaves the loop before this, so block still holds its number for the final ACK.
            answer = tftp::ack(block++);
        }
        if (request_.fileName == kImageName) {
            // Checked before storing, so a refused image leaves the stored file as it was.
            if (const Status image = checkImageBytes(received); !image.ok())
                return refuse(tftp::NotDefined,
                              QStringLiteral("image refused: %1").arg(image.error()));
        }
        if (const Status stored =
                writeFileAtomically(joinPath(folder_, request_.fileName), received);
            !stored.ok())
            return refuse(tftp::DiskFull, QStringLiteral("cannot store: %1").arg(stored.error()));
        // Held back until the file is stored, so the client does not see success for something
        // that was then refused.
        sendPacket(tftp::ack(block));
        // Stay a moment for a repeated last block, in case our last ACK was lost; a client
        // that keeps talking does not keep the transfer alive.
        QElapsedTimer dally;
        dally.start();
        for (int left = kRetransmitMs; left > 0 && !stop_.stop_requested();
             left = kRetransmitMs - static_cast<int>(dally.elapsed())) {
            const std::optional<QByteArray> again = receivePacket(left);
            if (!again)
                break;
            if (tftp::opcodeOf(*again) == tftp::DATA && tftp::blockOf(*again) == block)
                sendPacket(tftp::ack(block));
        }
        return QStringLiteral("%1 bytes stored").arg(received.size());
    }

    QString send() {
        QByteArray bytes;
        const QString path = joinPath(folder_, request_.fileName);
        // The file is read whole before the first packet, so the size told in tsize and the data
        // sent come from the same reading.
        if (const Status read = readRegularFile(path, MaxFirmwareFileBytes, bytes); !read.ok())
            return refuse(tftp::FileNotFound, QStringLiteral("file not found"));
        const QList<std::pair<QString, QString>> agreed = agreeOptions(bytes.size());
        // The client confirms our OACK with an ACK for block 0. Without options this step is left
        // out and DATA block 1 is the first answer.
        if (!agreed.isEmpty() && !exchange(tftp::oack(agreed), [](const QByteArray& p) {
                return tftp::opcodeOf(p) == tftp::ACK && tftp::blockOf(p) == 0;
            }))
            return QStringLiteral("failed: the client went silent");
        std::uint16_t block = 1;
        // There is no end condition here because a file that fills its last block still needs an
        // empty one after it: 1024 bytes end with at = 1024 and an empty payload. block goes from
        // 65535 on to 0, while at keeps the true position.
        for (qsizetype at = 0;; at += blockSize_, ++block) {
            const QByteArray payload = bytes.mid(at, blockSize_);
            if (!exchange(tftp::data(block, payload), [block](const QByteArray& p) {
                    return tftp::opcodeOf(p) == tftp::ACK && tftp::blockOf(p) == block;
                }))
                return QStringLiteral("failed: the client went silent");
            if (payload.size() < blockSize_)
                break;
        }
        return QStringLiteral("%1 bytes sent").arg(bytes.size());
    }

    int socket_;
    tftp::Request request_;
    QString folder_;
    std::stop_token stop_;
    int blockSize_ = kDefaultBlockSize;
};

} // namespace

// Opens and binds the socket but answers nobody until serve is called. Host names are not
// accepted, just an IPv4 address in dotted form.
Result<std::unique_ptr<TftpServer>> TftpServer::listen(const QString& address, std::uint16_t port,
                                                       const QString& folder, Log log) {
    in_addr parsed{};
    if (inet_pton(AF_INET, address.toLatin1().constData(), &parsed) != 1)
        return Status::failure(QStringLiteral("\"%1\" is not an IPv4 address.").arg(address));
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return Status::failure(QString::fromLocal8Bit(std::strerror(errno)));
    const sockaddr_in where = socketAddress(ntohl(parsed.s_addr), port);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&where), sizeof where) != 0) {
        // Read before the close, which may change errno.
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
        return Status::failure(
            QStringLiteral("Cannot listen on %1:%2: %3").arg(address).arg(port).arg(reason));
    }
    return std::unique_ptr<TftpServer>(
        new TftpServer(fd, ntohl(parsed.s_addr), folder, std::move(log)));
}

TftpServer::TftpServer(int socket, std::uint32_t address, QString folder, Log log)
    : socket_(socket), address_(address), folder_(std::move(folder)), log_(std::move(log)) {}

TftpServer::~TftpServer() {
    // Has to come before the members go, because running transfers use folder_, log_ and logMutex_
    // through this.
    transfers_.clear();
    ::close(socket_);
}

void TftpServer::serve(const std::atomic<bool>& stop) {
    QByteArray packet(kMaxBlockSize + 4, Qt::Uninitialized);
    while (!stop) {
        pollfd waiting{socket_, POLLIN, 0};
        // The short wait is what lets the loop notice stop within about a tenth of a second when
        // no requests come in.
        if (::poll(&waiting, 1, 100) <= 0)
            continue;
        sockaddr_in peer{};
        socklen_t peerSize = sizeof peer;
        const ssize_t size = ::recvfrom(socket_, packet.data(), packet.size(), 0,
                                        reinterpret_cast<sockaddr*>(&peer), &peerSize);
        if (size <= 0)
            continue;
        const std::optional<tftp::Request> request = tftp::parseRequest(packet.first(size));
        // An error is never answered: two servers answering each other's errors would never
        // stop.
        if (!request && tftp::opcodeOf(packet.first(size)) == tftp::ERROR)
            continue;
        // Answered from the listening socket, so a refused client costs neither a thread nor a
        // socket.
        if (request && transfers_.running() >= kMaxTransfers) {
            const QByteArray busy =
                tftp::error(tftp::NotDefined, QStringLiteral("busy, try again later"));
            ::sendto(socket_, busy.constData(), busy.size(), 0, reinterpret_cast<sockaddr*>(&peer),
                     peerSize);
            continue;
        }
        if (!request) {
            const QByteArray refusal = tftp::error(
                tftp::IllegalOperation, QStringLiteral("expected a read or write request"));
            ::sendto(socket_, refusal.constData(), refusal.size(), 0,
                     reinterpret_cast<sockaddr*>(&peer), peerSize);
            continue;
        }
        // A new socket on our address with a port of its own, talking to this client only.
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        // Port 0 lets the system pick a free port. That port identifies the transfer to the
        // client, and it keeps transfers running side by side apart.
        const sockaddr_in local = socketAddress(address_, 0);
        // Once connected, the socket delivers packets from this client's address and port alone,
        // so Transfer need not check the sender. If this fails the client gets no answer.
        if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
            ::connect(fd, reinterpret_cast<sockaddr*>(&peer), peerSize) != 0) {
            if (fd >= 0)
                ::close(fd);
            continue;
        }
        // The file name is whatever the client sent and is logged even when refused, so its
        // control characters are replaced before it can reach a terminal.
        const QString what =
            QStringLiteral("%1 %2 %3")
                .arg(peerText(peer),
                     request->opcode == tftp::WRQ ? QStringLiteral("put") : QStringLiteral("get"),
                     withControlsAsQuestionMarks(request->fileName));
        try {
            // The request is copied into the thread, since the loop's own one is gone by the next
            // round. From here the Transfer owns fd; if no thread can be started, no Transfer
            // exists and the handler below closes it.
            transfers_.start([this, fd, request = *request, what](std::stop_token stop) {
                Transfer transfer(fd, request, folder_, std::move(stop));
                const QString outcome = transfer.run();
                // Transfers end on their own threads, so the lock lets just one of them call log_
                // at a time.
                const std::lock_guard lock(logMutex_);
                log_(QStringLiteral("%1: %2").arg(what, outcome));
            });
        } catch (const std::system_error&) {
            ::close(fd); // no thread for it: the client hears nothing and tries again
        }
    }
    // Every transfer ends (told to stop) before serving is over, so nothing logs after it.
    transfers_.clear();
}

} // namespace velmarix::sim
