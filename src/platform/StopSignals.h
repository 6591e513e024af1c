#pragma once

#include <functional>
#include <stop_token>
#include <thread>
#include <vector>

namespace velmarix::platform {

// Ctrl-C, SIGTERM and SIGHUP for programs that work on many things at once (the plant
// commands, the simulator), installed for as long as the object lives:
// - the first Ctrl-C: nothing new starts, and what runs ends within its own limits;
// - a second Ctrl-C, or SIGTERM, or SIGHUP (the terminal went away): what runs stops now, and
//   the program still says what was done;
// - a third Ctrl-C: the default action, so the process ends at once even when a transfer is
//   stuck in the system.
// A signal the process was started with ignored (nohup's SIGHUP) stays ignored. After a stop
// signal came, the handlers outlive the object, so the report that follows is not cut short.
// Only one may live at a time.
class StopSignals {
public:
    // `told` is called, on a thread of the object's own, once when nothing new may start and
    // once when what runs is to stop.
    enum class Stage { NoNewWork, StopRunning };
    explicit StopSignals(std::function<void(Stage)> told = {});
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    std::stop_token noNewWork() const { return noNewWork_.get_token(); }
    std::stop_token stopRunning() const { return stopRunning_.get_token(); }

    // The first signal that came; 0 when none did.
    int signal() const;

private:
    void watch(const std::stop_token& ending);

    std::function<void(Stage)> told_;
    std::vector<int> installed_; // the signals handled here, given back to the default after
    std::stop_source noNewWork_;
    std::stop_source stopRunning_;
    // Signal handlers may only count; this thread turns the counts into stop requests.
    std::jthread watcher_;
};

} // namespace velmarix::platform
