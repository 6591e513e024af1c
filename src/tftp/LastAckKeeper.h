#pragma once

#include "tftp/UdpSocket.h"

#include <QByteArray>
#include <chrono>
#include <deque>
#include <mutex>
#include <thread>

namespace velmarix::tftp {

// Keeps the sockets of finished transfers for a while after their last ACK, answering a repeat
// of the last block from the transfer's peer (it lost our ACK) with that ACK again, all on one
// thread: a plant whose converters have all just taken an upload holds a socket for each, not a
// thread. The peer's error ends its keeping; when full, the longest kept goes first. A socket's
// keeping ends with its stay and closes it; the thread runs only while something is kept.
class LastAckKeeper {
public:
    // At the keeper's end: drop what it keeps at once (a server shutting down), or answer on
    // until each stay is over (a program ending right after a read, whose peer may still repeat;
    // bounded by the longest stay given).
    enum class AtEnd { Drop, Serve };

    explicit LastAckKeeper(std::size_t capacity, AtEnd atEnd = AtEnd::Drop);
    ~LastAckKeeper();
    LastAckKeeper(const LastAckKeeper&) = delete;
    LastAckKeeper& operator=(const LastAckKeeper&) = delete;

    // When no thread can be started (a system limit), the caller's own thread answers for the
    // stay instead.
    void keep(UdpSocket socket, Endpoint peer, std::uint16_t lastBlock,
              std::chrono::steady_clock::duration stay);

    // The one keeper of this program's client reads (TftpClient::get): each read hands it its
    // socket when the file is whole, so the read returns at once. It serves to the end of each
    // stay when the program ends.
    static LastAckKeeper& forReads();

private:
    using Clock = std::chrono::steady_clock;
    struct Kept {
        UdpSocket socket;
        Endpoint peer;
        std::uint16_t block;
        Clock::time_point until;
    };
    void run(const std::stop_token& stop);
    // Answers what the socket holds; false once the peer has given up.
    static bool answerRepeats(Kept& kept);
    static void serveHere(Kept kept);

    std::size_t capacity_;
    AtEnd atEnd_;
    std::mutex mutex_;
    std::deque<Kept> kept_;
    bool running_ = false; // under mutex_: the worker serves, and will look at kept_ again
    std::jthread worker_;
};

} // namespace velmarix::tftp
