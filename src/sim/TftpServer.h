#pragma once

#include "common/Status.h"
#include "common/WorkerThreads.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace velmarix::sim {

// A TFTP server that behaves like the converter: it takes bank.bin only when the converter would
// (2048 bytes, valid checksum) and sim40853.sim, keeps both in one folder and serves them back.
// Each transfer runs on a thread of its own.
class TftpServer {
public:
    using Log = std::function<void(const QString& line)>;

    // Binds to `address`:`port`; `folder` holds the received files.
    static Result<std::unique_ptr<TftpServer>> listen(const QString& address, std::uint16_t port,
                                                      const QString& folder, Log log);
    ~TftpServer();
    TftpServer(const TftpServer&) = delete;
    TftpServer& operator=(const TftpServer&) = delete;

    // Serves until `stop` is set, then ends the running transfers.
    void serve(const std::atomic<bool>& stop);

private:
    TftpServer(int socket, std::uint32_t address, QString folder, Log log);

    int socket_;
    std::uint32_t address_;
    QString folder_;
    Log log_;
    std::mutex logMutex_;
    // Ended transfers are joined when the next one starts, so a long demonstration does not
    // collect threads.
    WorkerThreads transfers_;
};

} // namespace velmarix::sim
