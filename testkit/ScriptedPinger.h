/*
 * Turns a scripted device into a factory of pingers. Each pinger holds its own copy of the device,
 * and as copies share one script and one record, requests from several pingers move through the
 * same script.
 */
#pragma once

#include "ScriptedDevice.h"

#include "platform/Pinger.h"

#include <memory>
#include <thread>

// Pingers that ask `device`, each waiting out a silent request's whole wait as a real one would.
inline velmarix::platform::PingerFactory scriptedPingers(const ScriptedDevice& device) {
    class Pinger : public velmarix::platform::Pinger {
    public:
        explicit Pinger(ScriptedDevice device) : device_(std::move(device)) {}
        velmarix::EchoOutcome echo(std::uint32_t, const QByteArray& payload,
                                   std::uint16_t sequenceNumber,
                                   std::chrono::milliseconds wait) override {
            const velmarix::EchoOutcome outcome = device_.answer(sequenceNumber, payload);
            if (outcome == velmarix::EchoOutcome::NotAnswered)
                std::this_thread::sleep_for(wait);
            return outcome;
        }

    private:
        ScriptedDevice device_;
    };
    // The device is captured by copy, so the factory may outlive the argument.
    return [device]() -> std::unique_ptr<velmarix::platform::Pinger> {
        return std::make_unique<Pinger>(device);
    };
}
