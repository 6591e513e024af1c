#pragma once

#include "platform/Pinger.h"

#include <QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

// A device that answers the requests a script says: one letter per request, 'y' answered at
// once, 'n' silent for the request's whole wait, 'x' the system fails; past the end of the
// script the last letter holds. Pingers made by `factory()` share the script and the count.
class ScriptedDevice {
public:
    explicit ScriptedDevice(QString script) : state_(std::make_shared<State>()) {
        state_->script = std::move(script);
    }

    velmarix::platform::PingerFactory factory() const {
        return [state = state_]() -> std::unique_ptr<velmarix::platform::Pinger> {
            return std::make_unique<Pinger>(state);
        };
    }
    int requests() const { return state_->requests; }
    QByteArray lastPayload() const {
        const std::lock_guard lock(state_->mutex);
        return state_->lastPayload;
    }

private:
    struct State {
        QString script;
        std::atomic<int> requests{0};
        std::mutex mutex;
        QByteArray lastPayload;
    };
    class Pinger : public velmarix::platform::Pinger {
    public:
        explicit Pinger(std::shared_ptr<State> state) : state_(std::move(state)) {}
        velmarix::EchoOutcome echo(std::uint32_t, const QByteArray& payload, std::uint16_t,
                                   std::chrono::milliseconds wait) override {
            {
                const std::lock_guard lock(state_->mutex);
                state_->lastPayload = payload;
            }
            const int n = state_->requests++;
            const QString& script = state_->script;
            const QChar step = script[std::min<qsizetype>(n, script.size() - 1)];
            if (step == u'x')
                return velmarix::EchoOutcome::Failed;
            if (step == u'y')
                return velmarix::EchoOutcome::Answered;
            std::this_thread::sleep_for(wait);
            return velmarix::EchoOutcome::NotAnswered;
        }

    private:
        std::shared_ptr<State> state_;
    };
    std::shared_ptr<State> state_;
};
