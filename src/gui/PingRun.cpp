#include "gui/PingRun.h"

#include <QMetaObject>

namespace velmarix::gui {

PingRun::PingRun(QObject* parent) : QObject(parent) {}

void PingRun::start(const QString& addressText, platform::PingerFactory openPinger,
                    const PingLimits& limits) {
    stop();
    const unsigned generation = ++generation_;
    running_ = true;
    sequences_.start([this, generation, addressText, openPinger = std::move(openPinger),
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
    // A sequence still running ends on its own after its current request.
    sequences_.requestStopAll();
}

} // namespace velmarix::gui
