#pragma once

#include "tftp/UdpSocket.h"

#include <QRandomGenerator>
#include <memory>
#include <mutex>

namespace velmarix::tftp {

// How often the simulated network loses and repeats datagrams, and the seed of its dice.
struct FaultRates {
    double loss = 0;
    double duplicate = 0;
    quint32 seed = 40853;
    bool any() const { return loss > 0 || duplicate > 0; }
};

// A network that loses and repeats datagrams, by a fixed seed: the simulator's option for tests
// and demonstrations. Each socket gets dice of its own, drawn from the seed and the two ends it
// talks between, so the same seed and the same ends replay the same faults whatever else runs
// at the same time.
class DatagramFaults {
public:
    DatagramFaults(double loss, double duplicate, quint32 seed)
        : loss_(loss), duplicate_(duplicate), random_(seed) {}

    // The dice of one socket at `local`, talking with `peer` (a listener: no peer).
    static std::shared_ptr<DatagramFaults> between(const FaultRates& rates, Endpoint local,
                                                   Endpoint peer = {}) {
        const quint32 seeds[] = {rates.seed, local.address, local.port, peer.address, peer.port};
        QRandomGenerator mixed(seeds, seeds + std::size(seeds));
        return std::make_shared<DatagramFaults>(rates.loss, rates.duplicate, mixed.generate());
    }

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
