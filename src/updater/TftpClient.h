#pragma once

#include "common/Status.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>

namespace velmarix::updater {

// Told how far a transfer has come; returns false to stop it.
using TransferProgress = std::function<bool(qint64 done, qint64 total)>;

// Transfers to and from one TFTP server (RFC 1350, asking for the block-size option of RFC 2348)
// through libcurl.
class TftpClient {
public:
    // `address` is a dotted IPv4 address; nothing else ever reaches the URL.
    TftpClient(QString address, std::uint16_t port);

    Status put(const QString& remoteName, const QByteArray& bytes,
               const TransferProgress& progress) const;
    // Reads the file, refusing more than `maxBytes`.
    Result<QByteArray> get(const QString& remoteName, qint64 maxBytes,
                           const TransferProgress& progress) const;

    QString where() const;

private:
    QString urlOf(const QString& remoteName) const;
    QString address_;
    std::uint16_t port_;
};

} // namespace velmarix::updater
