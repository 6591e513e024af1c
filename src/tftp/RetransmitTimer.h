#pragma once

#include <algorithm>
#include <chrono>

namespace velmarix::tftp {

// How long to wait for an answer before sending again: learnt from the answers' round trips
// (RFC 6298's estimator), doubled on each time-out. A loopback or LAN peer is asked again within
// milliseconds, so a lost datagram costs little; a slow one is given up to a second. The first
// wait is a quarter of a second, so a lost request is sent again four times within the first
// answer's limit of a probe.
class RetransmitTimer {
public:
    using Duration = std::chrono::microseconds;
    static constexpr Duration Initial = std::chrono::milliseconds(250);
    static constexpr Duration Shortest = std::chrono::milliseconds(20);
    static constexpr Duration Longest = std::chrono::milliseconds(1000);

    Duration timeout() const { return timeout_; }

    // A round trip of a packet that was sent once (a repeated one cannot tell which copy was
    // answered).
    void answeredAfter(Duration roundTrip) {
        if (!measured_) {
            smoothed_ = roundTrip;
            variation_ = roundTrip / 2;
            measured_ = true;
        } else {
            const Duration difference =
                smoothed_ > roundTrip ? smoothed_ - roundTrip : roundTrip - smoothed_;
            variation_ = (variation_ * 3 + difference) / 4;
            smoothed_ = (smoothed_ * 7 + roundTrip) / 8;
        }
        timeout_ = std::clamp(smoothed_ + 4 * variation_, Shortest, Longest);
    }

    void timedOut() { timeout_ = std::min(timeout_ * 2, Longest); }

private:
    Duration timeout_ = Initial;
    Duration smoothed_{};
    Duration variation_{};
    bool measured_ = false;
};

} // namespace velmarix::tftp
