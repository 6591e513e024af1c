#pragma once

#include "common/Status.h"
#include "tftp/TransferChannel.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <stop_token>

namespace velmarix::tftp {

// Told how far a transfer has come; returns false to stop it.
using TransferProgress = std::function<bool(qint64 done, qint64 total)>;

struct ClientLimits : ChannelLimits {
    // Asked for with the blksize option; a server that ignores options gets 512-byte blocks.
    // 1428 bytes and the headers (4 + 8 + 20) fill an Ethernet frame with room for a tunnel's.
    int blockSize = 1428;
    // Asked for with the windowsize option (RFC 7440); 1 asks nothing: lock-step. Sixteen blocks
    // (23 KB) outrun a round trip of 10 ms more than tenfold, and are as much as a converter
    // must hold at once; a server may answer a smaller window, and one that ignores the option
    // gets lock-step.
    int windowSize = 16;
};

// Transfers to and from one TFTP server: RRQ and WRQ with the blksize, tsize and windowsize
// options (RFC 2348, 2349, 7440), the transfer ID fixed by the server's first answer, and the
// server's own error text in the failure.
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

// Whether a failed get was the server's "file not found" (TFTP error 1): a converter without a
// configuration yet answers so for its image.
bool isFileNotFound(const Status& failure);

// Whether a failed put or get ended unanswered: the device stayed silent, or nothing serves
// TFTP at its address (as while a device restarts). Silence once the transfer moved reads the
// same; the caller knows whether anything moved.
bool isUnanswered(const Status& failure);

} // namespace velmarix::tftp
