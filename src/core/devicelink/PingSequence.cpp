/*
 * Sends echoes one after another through the caller's tools until enough are answered or the time
 * is up, then turns the outcome into a text number.
 */
#include "devicelink/PingSequence.h"

namespace velmarix {

PingResult runPingSequence(const PingSequenceTools& tools, const PingLimits& limits) {
    const std::chrono::milliseconds start = tools.now();
    EchoOutcome last = EchoOutcome::NotAnswered;
    int answers = 0;
    int sequenceNumber = 0;
    // The time is checked only after an echo, so one is sent even with a zero limit, unless a stop
    // is requested.
    do {
        if (tools.stopRequested())
            return PingResult::Stopped;
        last = tools.echo(sequenceNumber++, limits.attempt);
        if (last == EchoOutcome::Failed)
            return PingResult::AddressError;
        if (last == EchoOutcome::Answered)
            ++answers;
    } while (answers < limits.answersNeeded && tools.now() - start <= limits.sequence);
    // The last echo decides, not the count: two answers followed by silence at the time limit give
    // DeviceNotFound.
    return last == EchoOutcome::Answered ? PingResult::DeviceFound : PingResult::DeviceNotFound;
}

text::Id resultText(PingResult result) {
    switch (result) {
    case PingResult::DeviceFound:
        return text::DeviceFound;
    case PingResult::DeviceNotFound:
        return text::DeviceNotFound;
    case PingResult::AddressError:
    case PingResult::Stopped:
        break;
    }
    return text::CheckIpAddress;
}

} // namespace velmarix
