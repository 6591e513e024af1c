#include "StopSignals.h"

#include <atomic>
#include <chrono>
#include <csignal>

namespace velmarix::platform {

namespace {

// What the handlers count. A handler can reach nothing else, so these are the process's own;
// lock-free atomics are safe to touch in a handler.
std::atomic<int> interrupts{0};
std::atomic<bool> terminated{false};
std::atomic<int> firstSignal{0};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

void install(int number, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    ::sigaction(number, &action, nullptr);
}

// Whether the process was started with `number` ignored (nohup ignores SIGHUP, a shell's
// background job SIGINT): that choice stands.
bool ignoredAtStart(int number) {
    struct sigaction current {};
    return ::sigaction(number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

extern "C" void onStopSignal(int number) {
    int none = 0;
    firstSignal.compare_exchange_strong(none, number);
    if (number != SIGINT) {
        terminated = true;
        return;
    }
    if (interrupts.fetch_add(1) + 1 >= 3) {
        // The user insists: the default action ends the process now.
        install(SIGINT, SIG_DFL);
        ::raise(SIGINT);
    }
}

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

} // namespace

StopSignals::StopSignals(std::function<void(Stage)> told) : told_(std::move(told)) {
    interrupts = 0;
    terminated = false;
    firstSignal = 0;
    for (const int number : kStopSignals) {
        if (ignoredAtStart(number))
            continue;
        installed_.push_back(number);
        install(number, onStopSignal);
    }
    watcher_ = std::jthread([this](std::stop_token ending) { watch(ending); });
}

StopSignals::~StopSignals() {
    watcher_.request_stop();
    watcher_.join();
    // Once stopping, the process is on its way out and still has to say what was done: a
    // further Ctrl-C only counts (the third still ends it at once) rather than cutting the
    // report short.
    if (firstSignal != 0)
        return;
    for (const int number : installed_)
        install(number, SIG_DFL);
}

int StopSignals::signal() const {
    return firstSignal;
}

void StopSignals::watch(const std::stop_token& ending) {
    while (!ending.stop_requested()) {
        if (interrupts >= 2 || terminated) {
            noNewWork_.request_stop();
            if (stopRunning_.request_stop() && told_)
                told_(Stage::StopRunning);
        } else if (interrupts >= 1 && noNewWork_.request_stop() && told_) {
            told_(Stage::NoNewWork);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace velmarix::platform
