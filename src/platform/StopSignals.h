#pragma once

#include <csignal>
#include <functional>
#include <stop_token>
#include <thread>

namespace velmarix::platform {

#ifdef _WIN32
// Windows has no SIGHUP: closing the console window (or logging off) stands for it, under the
// POSIX number, so exit codes read the same on both systems.
inline constexpr int kHangupSignal = 1;
#else
inline constexpr int kHangupSignal = SIGHUP;
#endif

// Ctrl-C, SIGTERM and SIGHUP (on Windows: Ctrl-C, Ctrl-Break and closing the console) for
// programs that work on many things at once (the plant commands, the simulator), installed for
// as long as the object lives:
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

    // The first signal that came (SIGINT for Ctrl-C, SIGBREAK for Ctrl-Break, kHangupSignal for
    // a closed console); 0 when none did.
    int signal() const;

private:
    void watch(const std::stop_token& ending);

    std::function<void(Stage)> told_;
    std::stop_source noNewWork_;
    std::stop_source stopRunning_;
    // Signal handlers may only count; this thread turns the counts into stop requests.
    std::jthread watcher_;
};

} // namespace velmarix::platform
