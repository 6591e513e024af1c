#pragma once

#include "common/WorkerThreads.h"
#include "platform/Pinger.h"

#include <QObject>

namespace velmarix::gui {

// One ping sequence at a time on a thread of its own, so the window keeps working while it runs;
// the result comes back on the window's thread.
class PingRun : public QObject {
    Q_OBJECT
public:
    explicit PingRun(QObject* parent = nullptr);

    void start(const QString& addressText, platform::PingerFactory openPinger,
               const PingLimits& limits);
    // Ends the running sequence after its current request; its result is never reported.
    void stop();
    bool isRunning() const { return running_; }

signals:
    void finished(velmarix::PingResult result);

private:
    unsigned generation_ = 0; // a result of an earlier generation is dropped
    bool running_ = false;
    // Last: when the object goes, sequences still winding down are told to stop and waited
    // for (at most one request's wait, or the resolver).
    WorkerThreads sequences_;
};

} // namespace velmarix::gui
