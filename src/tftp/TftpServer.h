#pragma once

#include "common/Status.h"
#include "common/WorkerThreads.h"
#include "tftp/DatagramFaults.h"
#include "tftp/FileStore.h"
#include "tftp/LastAckKeeper.h"
#include "tftp/TransferChannel.h"
#include "tftp/UdpSocket.h"

#include <QList>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <vector>

namespace velmarix::tftp {

// One address the server answers at, and the files it serves there.
struct ServedSite {
    Endpoint where; // port 0: one the system picks; address 0: every address of the machine
    std::shared_ptr<FileStore> store;
};

struct ServerLimits {
    // Transfers at once in the whole process (each a thread and a socket).
    std::size_t transfers = 64;
    // Finished uploads whose sockets are kept a while after the last ACK, for a repeat of the
    // last block (a socket each, one thread for all).
    std::size_t keptAfterLastAck = 256;
    ChannelLimits channel;
    // The largest window granted to a client that asks for one (RFC 7440).
    int windowSize = 16;
    // false: every option is ignored, as a minimal RFC 1350 server does (512-byte blocks,
    // lock-step, no size).
    bool options = true;
};

// A TFTP server on one or many addresses (RFC 1350 with the options of RFC 2347/2348/2349/7440).
// Each site serves one transfer at a time: a request while one runs is told "busy"; a site
// whose upload is stored and acknowledged takes the next request at once, while the finished
// one still answers a repeat of its last block. Each transfer runs on a thread of its own from
// a port of its own; the process never runs more than its limits allow, and every request it
// cannot start is logged.
class TftpServer {
public:
    // Called from the transfers' threads, one line at a time; it must not block them.
    using Log = std::function<void(const QString& line)>;

    static Result<std::unique_ptr<TftpServer>> listen(const QList<ServedSite>& sites, Log log,
                                                      ServerLimits limits = {},
                                                      FaultRates faults = {});
    ~TftpServer();
    TftpServer(const TftpServer&) = delete;
    TftpServer& operator=(const TftpServer&) = delete;

    // Where the first site listens, with the port the system gave.
    Endpoint local() const { return sites_.front()->socket.local(); }

    // Serves until `stop` is requested, then stops the running transfers and waits for them.
    void serve(const std::stop_token& stop);

private:
    struct Site {
        Site(UdpSocket s, ServedSite one) : socket(std::move(s)), served(std::move(one)) {}
        UdpSocket socket;
        ServedSite served;
        // The client whose transfer holds the site (more than its last wait), 0 when free: a
        // request that client repeats (its answer was late) is left to that transfer.
        std::atomic<std::uint64_t> holder{0};
        ReplyRateLimit replies; // errors to requests it does not start
    };
    TftpServer(std::vector<std::unique_ptr<Site>> sites, Log log, ServerLimits limits,
               FaultRates faults);
    // A transfer as the listener sees it: whether its client has answered yet, and a way to
    // give it up.
    struct Ticket {
        std::atomic<Standing> standing{Standing::Waiting};
        std::atomic<bool> ended{false};
    };
    void answer(Site& site, const Datagram& datagram);
    // With every transfer place taken, gives up the one that has waited longest for its client's
    // first answer, so requests nobody follows up cannot keep real ones out; false when every
    // running transfer is under way (or too many given up are still ending).
    bool makeRoom();
    void turnAway(Site& site, const Datagram& datagram, const QString& what, const QString& reason);

    std::vector<std::unique_ptr<Site>> sites_;
    Log log_;
    ServerLimits limits_;
    FaultRates faults_;
    // Before the transfers, which hand it their sockets: it outlives them.
    LastAckKeeper lastAcks_;
    // Ended transfers are joined when the next one starts, so a long demonstration does not
    // collect threads.
    WorkerThreads transfers_;
    std::vector<std::shared_ptr<Ticket>> tickets_; // the listener's alone
};

} // namespace velmarix::tftp
