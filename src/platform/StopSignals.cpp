#include "StopSignals.h"

#include "StopSignalCounts.h"

#include <chrono>

namespace velmarix::platform {

namespace stopsignals {

Counts& counts() {
    static Counts shared;
    return shared;
}

} // namespace stopsignals

using stopsignals::counts;

StopSignals::StopSignals(std::function<void(Stage)> told) : told_(std::move(told)) {
    counts().interrupts = 0;
    counts().terminated = false;
    counts().firstSignal = 0;
    stopsignals::installHandlers();
    watcher_ = std::jthread([this](std::stop_token ending) { watch(ending); });
}

StopSignals::~StopSignals() {
    watcher_.request_stop();
    watcher_.join();
    // Once stopping, the process is on its way out and still has to say what was done: a
    // further Ctrl-C only counts (the third still ends it at once) rather than cutting the
    // report short.
    if (counts().firstSignal == 0)
        stopsignals::restoreHandlers();
}

int StopSignals::signal() const {
    return counts().firstSignal;
}

// Signal handlers may only count; this thread turns the counts into stop requests.
void StopSignals::watch(const std::stop_token& ending) {
    while (!ending.stop_requested()) {
        if (counts().interrupts >= 2 || counts().terminated) {
            noNewWork_.request_stop();
            if (stopRunning_.request_stop() && told_)
                told_(Stage::StopRunning);
        } else if (counts().interrupts >= 1 && noNewWork_.request_stop() && told_) {
            told_(Stage::NoNewWork);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace velmarix::platform
