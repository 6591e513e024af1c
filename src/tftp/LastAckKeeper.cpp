#include "tftp/LastAckKeeper.h"

#include "tftp/TftpPacket.h"

#include <set>
#include <system_error>
#include <vector>

namespace velmarix::tftp {

namespace {

// How soon a socket given to the keeper is first looked at, and a stop seen.
constexpr int kPollMs = 20;
// Datagrams read from one socket in one round: a flood at one kept port must not hold the lock
// (and every finishing transfer waiting on it) or keep sockets from their end, or a stop unseen.
constexpr int kReadsPerRound = 16;
// Client reads kept at once: far more than a rollout runs in parallel; past it the oldest goes.
constexpr std::size_t kReadsKept = 1024;

} // namespace

LastAckKeeper::LastAckKeeper(std::size_t capacity, AtEnd atEnd)
    : capacity_(std::max<std::size_t>(capacity, 1)), atEnd_(atEnd) {}

LastAckKeeper::~LastAckKeeper() {
    if (atEnd_ == AtEnd::Drop)
        worker_.request_stop();
    // Serving on, the worker ends by itself when the last stay is over.
    if (worker_.joinable())
        worker_.join();
}

LastAckKeeper& LastAckKeeper::forReads() {
    // Built on the first read's hand-over, after the sockets' own set-up, so ended before it.
    static LastAckKeeper keeper(kReadsKept, AtEnd::Serve);
    return keeper;
}

void LastAckKeeper::keep(UdpSocket socket, Endpoint peer, std::uint16_t lastBlock,
                         Clock::duration stay) {
    Kept kept{std::move(socket), peer, lastBlock, Clock::now() + stay};
    std::unique_lock lock(mutex_);
    if (!running_) {
        // A worker that found nothing left has let go of the lock for good: joined at once.
        if (worker_.joinable())
            worker_.join();
        try {
            worker_ = std::jthread([this](std::stop_token stop) { run(stop); });
        } catch (const std::system_error&) {
            lock.unlock();
            serveHere(std::move(kept));
            return;
        }
        running_ = true; // before the worker can look: it waits for this lock
    }
    if (kept_.size() >= capacity_)
        kept_.pop_front();
    kept_.push_back(std::move(kept));
}

bool LastAckKeeper::answerRepeats(Kept& kept) {
    for (int read = 0; read < kReadsPerRound; ++read) {
        const Received received = kept.socket.receive(std::chrono::milliseconds(0));
        if (!received.datagram && !received.unreachable)
            break;
        if (!received.datagram || received.datagram->from != kept.peer)
            continue; // another transfer ID is never answered from here
        const QByteArray& bytes = received.datagram->bytes;
        if (opcodeOf(bytes) == ERROR)
            return false;
        if (opcodeOf(bytes) == DATA && blockOf(bytes) == kept.block)
            kept.socket.sendTo(ack(kept.block), kept.peer);
    }
    return true;
}

void LastAckKeeper::serveHere(Kept kept) {
    for (Clock::time_point now = Clock::now(); now < kept.until; now = Clock::now()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(kept.until - now);
        if (!readableAmong({kept.socket.descriptor()},
                           std::min(left, std::chrono::milliseconds(kPollMs)))
                 .empty() &&
            !answerRepeats(kept))
            return;
    }
}

void LastAckKeeper::run(const std::stop_token& stop) {
    std::vector<NativeSocket> waiting;
    while (!stop.stop_requested()) {
        {
            const std::lock_guard lock(mutex_);
            const Clock::time_point now = Clock::now();
            std::erase_if(kept_, [now](const Kept& kept) { return kept.until <= now; });
            if (kept_.empty()) {
                running_ = false;
                return;
            }
            waiting.clear();
            for (const Kept& kept : kept_)
                waiting.push_back(kept.socket.descriptor());
        }
        const std::vector<NativeSocket> readable =
            readableAmong(waiting, std::chrono::milliseconds(kPollMs));
        if (readable.empty())
            continue;
        const std::set<NativeSocket> ready(readable.begin(), readable.end());
        // Those given since the poll, or dropped to make room, may have moved: found by socket.
        const std::lock_guard lock(mutex_);
        for (Kept& kept : kept_)
            if (ready.contains(kept.socket.descriptor()) && !answerRepeats(kept))
                kept.until = Clock::now(); // the peer has given up: nothing more to answer
    }
}

} // namespace velmarix::tftp
