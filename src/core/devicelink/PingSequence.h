#pragma once

#include "localisation/TextIds.h"

#include <chrono>
#include <functional>

namespace velmarix {

// How one echo request ended.
enum class EchoOutcome {
    Answered,    // a reply carrying data
    NotAnswered, // the time ran out, or a reply without data
    Failed,      // the system could not send it
};

// The sequence's limits; tests shorten them.
struct PingLimits {
    std::chrono::milliseconds attempt{400};
    std::chrono::milliseconds sequence{10000};
    int answersNeeded = 2;
};

enum class PingResult { DeviceFound, DeviceNotFound, AddressError, Stopped };

// What a sequence runs on: one echo request (its number in the sequence and how long to wait),
// the clock, and whether to give up early.
struct PingSequenceTools {
    std::function<EchoOutcome(int sequenceNumber, std::chrono::milliseconds wait)> echo;
    std::function<std::chrono::milliseconds()> now;
    std::function<bool()> stopRequested = [] { return false; };
};

// Sends requests until enough were answered or the sequence's time is over (checked after each
// request); the result is that of the last request sent.
PingResult runPingSequence(const PingSequenceTools& tools, const PingLimits& limits);

// The result line's text: 82, 83 or 84.
text::Id resultText(PingResult result);

} // namespace velmarix
