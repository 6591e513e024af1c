#pragma once

#include <QRandomGenerator>
#include <mutex>

namespace velmarix::tftp {

// A network that loses and repeats datagrams, by a fixed seed: the simulator's option for tests
// and demonstrations. Shared by the sockets of one server.
class DatagramFaults {
public:
    DatagramFaults(double loss, double duplicate, quint32 seed)
        : loss_(loss), duplicate_(duplicate), random_(seed) {}

    bool lose() { return roll() < loss_; }
    bool repeat() { return roll() < duplicate_; }

private:
    double roll() {
        const std::lock_guard lock(mutex_);
        return random_.generateDouble();
    }

    double loss_;
    double duplicate_;
    std::mutex mutex_;
    QRandomGenerator random_;
};

} // namespace velmarix::tftp
