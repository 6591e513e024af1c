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
    auto done = std::make_shared<std::atomic<bool>>(false);
    worker_.done = done;
    worker_.thread =
        std::jthread([this, generation, addressText, done, openPinger = std::move(openPinger),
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
            *done = true;
        });
}

void PingRun::stop() {
    ++generation_;
    running_ = false;
    // Sequences that have ended are joined at once; one still running ends on its own.
    std::erase_if(stopped_, [](const Worker& w) { return w.done->load(); });
    if (worker_.thread.joinable()) {
        worker_.thread.request_stop();
        if (worker_.done->load())
            worker_.thread.join();
        else
            stopped_.push_back(std::move(worker_));
        worker_ = {};
    }
}

} // namespace velmarix::gui
