#pragma once

#include "platform/Pinger.h"

#include <QObject>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace velmarix::gui {

// One ping sequence at a time on a thread of its own, so the window keeps working while it runs;
// the result comes back on the window's thread.
class PingRun : public QObject {
    Q_OBJECT
public:
    explicit PingRun(QObject* parent = nullptr);
    // Waits for any sequence still winding down (at most one request's wait).
    ~PingRun() override;

    void start(const QString& addressText, platform::PingerFactory openPinger,
               const PingLimits& limits);
    // Ends the running sequence after its current request; its result is never reported.
    void stop();
    bool isRunning() const { return running_; }

signals:
    void finished(velmarix::PingResult result);

private:
    struct Worker {
        std::shared_ptr<std::atomic<bool>> done;
        std::jthread thread;
    };
    Worker worker_;
    std::vector<Worker> stopped_; // sequences told to stop, ending on their own
    unsigned generation_ = 0;
    bool running_ = false;
};

} // namespace velmarix::gui
