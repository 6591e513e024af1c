#include "tftp/LastAckKeeper.h"

#include "tftp/TftpPacket.h"

#include <set>
#include <vector>

namespace velmarix::tftp {

namespace {

// How soon a socket given to the keeper is first looked at, and a stop seen.
constexpr int kPollMs = 20;
// Datagrams read from one socket in one round: a flood at one kept port must not hold the lock
// (and every finishing upload waiting on it) or keep sockets from their end, or a stop unseen.
constexpr int kReadsPerRound = 16;

} // namespace

LastAckKeeper::LastAckKeeper(std::size_t capacity)
    : capacity_(std::max<std::size_t>(capacity, 1)),
      worker_([this](std::stop_token stop) { run(stop); }) {}

LastAckKeeper::~LastAckKeeper() {
    worker_.request_stop();
    worker_.join();
}

void LastAckKeeper::keep(UdpSocket socket, Endpoint peer, std::uint16_t lastBlock,
                         Clock::duration stay) {
    const std::lock_guard lock(mutex_);
    if (kept_.size() >= capacity_)
        kept_.pop_front();
    kept_.push_back({std::move(socket), peer, lastBlock, Clock::now() + stay});
}

void LastAckKeeper::run(const std::stop_token& stop) {
    std::vector<NativeSocket> waiting;
    while (!stop.stop_requested()) {
        {
            const std::lock_guard lock(mutex_);
            const Clock::time_point now = Clock::now();
            std::erase_if(kept_, [now](const Kept& kept) { return kept.until <= now; });
            waiting.clear();
            for (const Kept& kept : kept_)
                waiting.push_back(kept.socket.descriptor());
        }
        if (waiting.empty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
            continue;
        }
        const std::vector<NativeSocket> readable =
            readableAmong(waiting, std::chrono::milliseconds(kPollMs));
        if (readable.empty())
            continue;
        const std::set<NativeSocket> ready(readable.begin(), readable.end());
        // Those given since the poll, or dropped to make room, may have moved: found by socket.
        const std::lock_guard lock(mutex_);
        for (Kept& kept : kept_) {
            if (!ready.contains(kept.socket.descriptor()))
                continue;
            for (int read = 0; read < kReadsPerRound; ++read) {
                const Received received = kept.socket.receive(std::chrono::milliseconds(0));
                if (!received.datagram && !received.unreachable)
                    break;
                if (!received.datagram)
                    continue;
                const QByteArray& bytes = received.datagram->bytes;
                if (received.datagram->from == kept.peer && opcodeOf(bytes) == DATA &&
                    blockOf(bytes) == kept.block)
                    kept.socket.sendTo(ack(kept.block), kept.peer);
            }
        }
    }
}

} // namespace velmarix::tftp
