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
#include <vector>

#include <QList>

namespace velmarix::tftp {

class DatagramFaults;

// One converter the server plays: where it answers and the folder that holds its files.
struct ConverterSite {
    Endpoint where; // port 0: one the system picks
    QString folder;
    bool refusesUploads = false; // a converter that refuses every upload, for tests
};

// A TFTP server that behaves like the converter, or like a plant of them (one site each): it
// takes bank.bin only when the converter would (2048 bytes, valid checksum) and sim40853.sim,
// keeps both in the site's folder and serves them back. It never follows a symbolic link inside
// a folder nor writes anything but those two files. Each transfer runs on a thread of its own,
// and there are never more than a bounded number of them.
class TftpServer {
public:
    // Called from the transfers' threads, one line at a time; it must not block them.
    using Log = std::function<void(const QString& line)>;

    // Binds every site's address (a fleet); `faults`, when given, loses and repeats datagrams.
    static Result<std::unique_ptr<TftpServer>> listen(const QList<ConverterSite>& sites, Log log,
                                                      std::shared_ptr<DatagramFaults> faults = {});
    ~TftpServer();
    TftpServer(const TftpServer&) = delete;
    TftpServer& operator=(const TftpServer&) = delete;

    // Where the first site listens, with the port the system gave.
    Endpoint local() const { return listeners_.front().socket.local(); }

    // Serves until `stop` is set, then ends the running transfers.
    void serve(const std::atomic<bool>& stop);

private:
    struct Listener {
        UdpSocket socket;
        ConverterSite site;
    };
    TftpServer(std::vector<Listener> listeners, Log log, std::shared_ptr<DatagramFaults> faults);
    void answer(const Listener& listener, const Datagram& datagram);

    std::vector<Listener> listeners_;
    Log log_;
    std::shared_ptr<DatagramFaults> faults_;
    // Ended transfers are joined when the next one starts, so a long demonstration does not
    // collect threads.
    WorkerThreads transfers_;
    // The clients with a transfer running: a request they repeat (its answer was late) is
    // left to that transfer instead of starting a second one.
    std::atomic<std::size_t> dallying_{0}; // transfers only waiting after their last ACK
    std::mutex clientsMutex_;
    std::set<std::pair<std::uint32_t, std::uint16_t>> busyClients_;
};

} // namespace velmarix::tftp
