#pragma once

#include "UdpSocket.h"
#include "common/Status.h"
#include "common/WorkerThreads.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>

namespace velmarix::tftp {

// A TFTP server that behaves like the converter: it takes bank.bin only when the converter would
// (2048 bytes, valid checksum) and sim40853.sim, keeps both in one folder and serves them back.
// It never follows a symbolic link inside its folder nor writes anything but those two files.
// Each transfer runs on a thread of its own.
class TftpServer {
public:
    // Called from the transfers' threads, one line at a time; it must not block them.
    using Log = std::function<void(const QString& line)>;

    // Binds to `address`:`port` (port 0: one the system picks); `folder` holds the files.
    static Result<std::unique_ptr<TftpServer>> listen(const QString& address, std::uint16_t port,
                                                      const QString& folder, Log log);
    ~TftpServer();
    TftpServer(const TftpServer&) = delete;
    TftpServer& operator=(const TftpServer&) = delete;

    // Where it listens, with the port the system gave.
    Endpoint local() const { return socket_.local(); }

    // Serves until `stop` is set, then ends the running transfers.
    void serve(const std::atomic<bool>& stop);

private:
    TftpServer(UdpSocket socket, QString folder, Log log);

    UdpSocket socket_;
    QString folder_;
    Log log_;
    // Ended transfers are joined when the next one starts, so a long demonstration does not
    // collect threads.
    WorkerThreads transfers_;
    // The clients with a transfer running: a request they repeat (its answer was late) is
    // left to that transfer instead of starting a second one.
    std::mutex clientsMutex_;
    std::set<std::pair<std::uint32_t, std::uint16_t>> busyClients_;
};

} // namespace velmarix::tftp
