#include "gui/PingRun.h"

#include <QMetaObject>

namespace velmarix::gui {

PingRun::PingRun(QObject* parent) : QObject(parent) {}

PingRun::~PingRun() {
    stop();
}

void PingRun::start(const QString& addressText, platform::PingerFactory openPinger,
                    const PingLimits& limits) {
    stop();
    const unsigned generation = ++generation_;
    running_ = true;
    worker_ = std::jthread([this, generation, addressText, openPinger = std::move(openPinger),
                            limits](std::stop_token stop) {
        const PingResult result = platform::pingAddress(addressText, openPinger, limits, stop);
        // Queued to this object: dropped by Qt if the object is gone by then.
        QMetaObject::invokeMethod(
            this,
            [this, generation, result] {
                if (generation != generation_)
                    return;
                running_ = false;
                emit finished(result);
            },
            Qt::QueuedConnection);
    });
}

void PingRun::stop() {
    ++generation_;
    running_ = false;
    if (worker_.joinable()) {
        worker_.request_stop();
        stopped_.push_back(std::move(worker_));
    }
}

} // namespace velmarix::gui
