#pragma once

#include "devicelink/PingSequence.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>

// A device that answers the requests a script says: one letter per request, 'y' answered, 'n'
// silent for the request's whole wait, 'x' the system fails; past the end of the script the
// last letter holds, and an empty script stays silent. Copies share the script and the record
// of requests, so pingers on other threads can stand for one device (see ScriptedPinger.h).
class ScriptedDevice {
public:
    explicit ScriptedDevice(QString script = {}) : state_(std::make_shared<State>()) {
        state_->script = std::move(script);
    }

    // What the device does with its next request; the request is recorded.
    velmarix::EchoOutcome answer(int sequenceNumber, const QByteArray& payload = {}) const {
        const std::lock_guard lock(state_->mutex);
        const QString& script = state_->script;
        const QChar step =
            script.isEmpty()
                ? QChar(u'n')
                : script[std::min<qsizetype>(state_->sequenceNumbers.size(), script.size() - 1)];
        state_->sequenceNumbers << sequenceNumber;
        state_->lastPayload = payload;
        if (step == u'x')
            return velmarix::EchoOutcome::Failed;
        return step == u'y' ? velmarix::EchoOutcome::Answered : velmarix::EchoOutcome::NotAnswered;
    }

    // The sequence's tools on a clock that only the requests move: an answered request takes
    // `answerTime`, an unanswered one the whole wait, a failed one no time.
    velmarix::PingSequenceTools
    onClock(std::chrono::milliseconds answerTime = std::chrono::milliseconds(3)) const {
        velmarix::PingSequenceTools tools;
        tools.echo = [device = *this, answerTime](int sequenceNumber,
                                                  std::chrono::milliseconds wait) {
            const velmarix::EchoOutcome outcome = device.answer(sequenceNumber);
            const std::lock_guard lock(device.state_->mutex);
            if (outcome == velmarix::EchoOutcome::Answered)
                device.state_->clock += answerTime;
            else if (outcome == velmarix::EchoOutcome::NotAnswered)
                device.state_->clock += wait;
            return outcome;
        };
        tools.now = [device = *this] { return device.clock(); };
        return tools;
    }

    int requests() const {
        const std::lock_guard lock(state_->mutex);
        return static_cast<int>(state_->sequenceNumbers.size());
    }
    QList<int> sequenceNumbers() const {
        const std::lock_guard lock(state_->mutex);
        return state_->sequenceNumbers;
    }
    QByteArray lastPayload() const {
        const std::lock_guard lock(state_->mutex);
        return state_->lastPayload;
    }
    // The time the requests took on the clock of onClock().
    std::chrono::milliseconds clock() const {
        const std::lock_guard lock(state_->mutex);
        return state_->clock;
    }

private:
    struct State {
        std::mutex mutex;
        QString script;
        QList<int> sequenceNumbers;
        QByteArray lastPayload;
        std::chrono::milliseconds clock{0};
    };
    std::shared_ptr<State> state_;
};
