#pragma once

#include <algorithm>
#include <chrono>

namespace velmarix::tftp {

// How many error replies a socket may send to strangers: a few at once, then ten a second. A
// forged flood of datagrams gets the errors RFC 1350 asks for, not a flood of answers.
class ReplyRateLimit {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr double Burst = 5;
    static constexpr double PerSecond = 10;

    bool allow(Clock::time_point now = Clock::now()) {
        const double seconds = std::chrono::duration<double>(now - last_).count();
        tokens_ = std::min(Burst, tokens_ + seconds * PerSecond);
        last_ = now;
        if (tokens_ < 1)
            return false;
        tokens_ -= 1;
        return true;
    }

private:
    double tokens_ = Burst;
    Clock::time_point last_ = Clock::now();
};

} // namespace velmarix::tftp
