#pragma once

// A UDP relay on loopback between a TFTP client and a server that loses, repeats and delays
// datagrams by a fixed seed, so a later one overtakes them, and may cut one short. It keeps the
// transfer IDs apart: each of the server's ports gets a port of the relay's own toward the client,
// and each client a port of its own toward the server. It counts what each end sent and what it
// did to it, so a test can hold the datagrams on the wire against the ideal.

#include <QByteArray>
#include <QList>
#include <QRandomGenerator>
#include <QString>

#include <arpa/inet.h>
#include <chrono>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

class LossyRelay {
public:
    struct Faults {
        double drop = 0;      // of every datagram, either way
        double duplicate = 0; // sent twice
        double delay = 0;     // held back 2-20 ms
        quint32 seed = 40853;
        int fixedDelayMs = 0; // every datagram held back this long, either way (a slow link)
        int stallAfter = -1;  // after this many datagrams, nothing more goes (a link that dies)
        int cutToServer = -1; // the datagram toward the server with this number (from 0) ...
        int cutTo = 0;        // ... arrives cut to this many bytes (truncated on the way)
        int loseAckOf = -1;   // the first ACK of this block toward the server is lost
    };

    // Listens on `relay`:2007 for the client, forwards to `server`:2007.
    LossyRelay(const QString& relay, const QString& server, Faults faults)
        : relay_(endpoint(relay, 2007)), server_(endpoint(server, 2007)), faults_(faults),
          random_(faults.seed) {
        listener_ = boundSocket(relay_);
        worker_ = std::jthread([this](std::stop_token stop) { run(stop); });
    }
    ~LossyRelay() {
        worker_.request_stop();
        worker_.join();
        for (const auto& [fd, role] : roles_)
            ::close(fd);
        ::close(listener_);
    }
    LossyRelay(const LossyRelay&) = delete;
    LossyRelay& operator=(const LossyRelay&) = delete;

    // What the ends sent (before any fault), and the faults.
    struct Traffic {
        int dataToServer = 0;
        int dataToClient = 0;
        int acksToServer = 0;
        int acksToClient = 0;
        QList<QByteArray> oacks; // every OACK the server sent, in order
        int dropped = 0;
        int delayed = 0; // copies held back, so later ones overtake them
        int duplicated = 0;
        int faults() const { return dropped + delayed + duplicated; }
    };
    Traffic traffic() const {
        const std::lock_guard lock(mutex_);
        return traffic_;
    }

private:
    using Clock = std::chrono::steady_clock;
    using Key = std::pair<std::uint32_t, std::uint16_t>; // address, port

    // Where a socket's datagrams go on: from the client toward the server or back.
    struct Role {
        bool towardServer = false;
        sockaddr_in client{}; // toward the client: to whom
        int upstream = -1;    // toward the server: through which socket
        sockaddr_in server{}; // toward the server: to whom
    };
    struct Pending {
        Clock::time_point due;
        int fd;
        sockaddr_in to;
        QByteArray bytes;
    };

    static sockaddr_in endpoint(const QString& address, std::uint16_t port) {
        sockaddr_in in{};
        in.sin_family = AF_INET;
        in.sin_port = htons(port);
        ::inet_pton(AF_INET, address.toLatin1().constData(), &in.sin_addr);
        return in;
    }
    static int boundSocket(sockaddr_in at) {
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ::bind(fd, reinterpret_cast<const sockaddr*>(&at), sizeof at);
        return fd;
    }
    static Key keyOf(const sockaddr_in& in) { return {in.sin_addr.s_addr, in.sin_port}; }

    void schedule(int fd, const sockaddr_in& to, const QByteArray& bytes) {
        if (faults_.stallAfter >= 0 && forwarded_++ >= faults_.stallAfter)
            return;
        const std::lock_guard lock(mutex_);
        if (random_.generateDouble() < faults_.drop) {
            ++traffic_.dropped;
            return;
        }
        const int copies = random_.generateDouble() < faults_.duplicate ? 2 : 1;
        traffic_.duplicated += copies - 1;
        for (int i = 0; i < copies; ++i) {
            Clock::time_point due = Clock::now() + std::chrono::milliseconds(faults_.fixedDelayMs);
            if (random_.generateDouble() < faults_.delay) {
                due += std::chrono::milliseconds(2 + random_.bounded(18));
                ++traffic_.delayed;
            }
            pending_.push_back({due, fd, to, bytes});
        }
    }

    void count(const QByteArray& bytes, bool toServer) {
        if (bytes.size() < 2 || bytes[0] != 0)
            return;
        const std::lock_guard lock(mutex_);
        switch (bytes[1]) {
        case 3:
            ++(toServer ? traffic_.dataToServer : traffic_.dataToClient);
            break;
        case 4:
            ++(toServer ? traffic_.acksToServer : traffic_.acksToClient);
            break;
        case 6:
            if (!toServer)
                traffic_.oacks.append(bytes);
            break;
        default:
            break;
        }
    }

    // The client's socket toward the server.
    int upstreamFor(const sockaddr_in& client) {
        auto found = upstream_.find(keyOf(client));
        if (found != upstream_.end())
            return found->second;
        const int fd = boundSocket(endpoint("127.0.0.1", 0));
        upstream_[keyOf(client)] = fd;
        Role role;
        role.client = client;
        roles_[fd] = role; // datagrams arriving here come from the server
        return fd;
    }

    // The relay's port that stands for the server's `server` toward `client`.
    int downstreamFor(const sockaddr_in& client, const sockaddr_in& server, int upstream) {
        const auto key = std::make_pair(keyOf(client), keyOf(server));
        auto found = downstream_.find(key);
        if (found != downstream_.end())
            return found->second;
        sockaddr_in local = relay_;
        local.sin_port = 0;
        const int fd = boundSocket(local);
        downstream_[key] = fd;
        Role role;
        role.towardServer = true;
        role.upstream = upstream;
        role.server = server;
        roles_[fd] = role;
        return fd;
    }

    void towardServer(int fd, const sockaddr_in& to, const QByteArray& bytes) {
        if (faults_.loseAckOf >= 0 && bytes.size() == 4 && bytes[0] == 0 && bytes[1] == 4 &&
            ((static_cast<unsigned char>(bytes[2]) << 8) | static_cast<unsigned char>(bytes[3])) ==
                faults_.loseAckOf) {
            faults_.loseAckOf = -1;
            const std::lock_guard lock(mutex_);
            ++traffic_.dropped;
            return;
        }
        schedule(fd, to,
                 towardServer_++ == faults_.cutToServer ? bytes.left(faults_.cutTo) : bytes);
    }

    void forward(int fd, const sockaddr_in& from, const QByteArray& bytes) {
        count(bytes, fd == listener_ || roles_.at(fd).towardServer);
        if (fd == listener_) {
            towardServer(upstreamFor(from), server_, bytes);
            return;
        }
        const Role& role = roles_.at(fd);
        if (role.towardServer) {
            towardServer(role.upstream, role.server, bytes);
            return;
        }
        // From the server, toward the client this upstream socket serves.
        const sockaddr_in client = role.client;
        schedule(downstreamFor(client, from, fd), client, bytes);
    }

    void run(const std::stop_token& stop) {
        char buffer[70000];
        while (!stop.stop_requested()) {
            std::vector<pollfd> fds{{listener_, POLLIN, 0}};
            for (const auto& [fd, role] : roles_)
                fds.push_back({fd, POLLIN, 0});
            int wait = 20;
            const Clock::time_point now = Clock::now();
            for (const Pending& p : pending_)
                wait = std::min<int>(
                    wait, std::max<int>(
                              0, std::chrono::duration_cast<std::chrono::milliseconds>(p.due - now)
                                     .count()));
            ::poll(fds.data(), fds.size(), wait);
            for (const pollfd& p : fds) {
                if (!(p.revents & POLLIN))
                    continue;
                sockaddr_in from{};
                socklen_t size = sizeof from;
                const ssize_t n = ::recvfrom(p.fd, buffer, sizeof buffer, MSG_DONTWAIT,
                                             reinterpret_cast<sockaddr*>(&from), &size);
                if (n >= 0)
                    forward(p.fd, from, QByteArray(buffer, n));
            }
            const Clock::time_point later = Clock::now();
            std::vector<Pending> waiting;
            for (Pending& p : pending_) {
                if (p.due <= later)
                    ::sendto(p.fd, p.bytes.constData(), static_cast<size_t>(p.bytes.size()), 0,
                             reinterpret_cast<const sockaddr*>(&p.to), sizeof p.to);
                else
                    waiting.push_back(std::move(p));
            }
            pending_ = std::move(waiting);
        }
    }

    sockaddr_in relay_;
    sockaddr_in server_;
    Faults faults_;
    QRandomGenerator random_;
    int listener_ = -1;
    std::map<Key, int> upstream_;
    std::map<std::pair<Key, Key>, int> downstream_;
    std::map<int, Role> roles_;
    std::vector<Pending> pending_;
    int forwarded_ = 0;
    int towardServer_ = 0;
    mutable std::mutex mutex_;
    Traffic traffic_;
    std::jthread worker_;
};
