#pragma once

#include "TransferChannel.h"
#include "common/Status.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <stop_token>

namespace velmarix::tftp {

// Told how far a transfer has come; returns false to stop it.
using TransferProgress = std::function<bool(qint64 done, qint64 total)>;

struct ClientLimits : ChannelLimits {
    // Asked for with the blksize option; a server that ignores options gets 512-byte blocks.
    int blockSize = 1024;
};

// Transfers to and from one TFTP server: RRQ and WRQ with the blksize and tsize options
// (RFC 2348, 2349), the transfer ID fixed by the server's first answer, and the server's own
// error text in the failure.
class TftpClient {
public:
    explicit TftpClient(Endpoint server, ClientLimits limits = {});

    // A stop ends the transfer within a moment, even while the server is silent.
    Status put(const QString& remoteName, const QByteArray& bytes, const TransferProgress& progress,
               std::stop_token stop = {}) const;
    // Reads the file, refusing more than `maxBytes`.
    Result<QByteArray> get(const QString& remoteName, qint64 maxBytes,
                           const TransferProgress& progress, std::stop_token stop = {}) const;
    // The same on a socket the caller opened, for a caller that must tell "no socket here" from
    // what the server answered.
    Result<QByteArray> get(UdpSocket socket, const QString& remoteName, qint64 maxBytes,
                           const TransferProgress& progress, std::stop_token stop = {}) const;
    // A socket for a transfer: any local port.
    static Result<UdpSocket> openSocket();

    QString where() const { return server_.text(); }

private:
    Endpoint server_;
    ClientLimits limits_;
};

// Whether a failed put or get was the server's "busy" answer (see busyText): it started
// nothing, and the same transfer may be asked for again later.
bool isBusyRefusal(const Status& failure);

} // namespace velmarix::tftp
