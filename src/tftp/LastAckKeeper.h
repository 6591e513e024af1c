#pragma once

#include "tftp/UdpSocket.h"

#include <QByteArray>
#include <chrono>
#include <deque>
#include <mutex>
#include <thread>

namespace velmarix::tftp {

// Keeps the sockets of finished uploads for a while after their last ACK, answering a repeat of
// the last block (the client lost our ACK) with that ACK again, all on one thread: a plant whose
// converters have all just taken an upload holds a socket for each, not a thread. When full, the
// longest kept goes first.
class LastAckKeeper {
public:
    explicit LastAckKeeper(std::size_t capacity);
    ~LastAckKeeper();
    LastAckKeeper(const LastAckKeeper&) = delete;
    LastAckKeeper& operator=(const LastAckKeeper&) = delete;

    void keep(UdpSocket socket, Endpoint peer, std::uint16_t lastBlock,
              std::chrono::steady_clock::duration stay);

private:
    using Clock = std::chrono::steady_clock;
    struct Kept {
        UdpSocket socket;
        Endpoint peer;
        std::uint16_t block;
        Clock::time_point until;
    };
    void run(const std::stop_token& stop);

    std::size_t capacity_;
    std::mutex mutex_;
    std::deque<Kept> kept_;
    std::jthread worker_;
};

} // namespace velmarix::tftp
