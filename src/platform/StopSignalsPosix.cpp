// Ctrl-C, SIGTERM and SIGHUP through POSIX signal handlers.

#include "StopSignalCounts.h"

#include <csignal>
#include <vector>

namespace velmarix::platform::stopsignals {

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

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
    if (count(number, number == SIGINT)) {
        // The user insists: the default action ends the process now.
        install(SIGINT, SIG_DFL);
        ::raise(SIGINT);
    }
}

// The signals handled here, given back to the default after. Only one StopSignals lives at a
// time, and only its thread touches this.
std::vector<int>& installed() {
    static std::vector<int> numbers;
    return numbers;
}

} // namespace

void installHandlers() {
    installed().clear();
    for (const int number : kStopSignals) {
        if (ignoredAtStart(number))
            continue;
        installed().push_back(number);
        install(number, onStopSignal);
    }
}

void restoreHandlers() {
    for (const int number : installed())
        install(number, SIG_DFL);
}

} // namespace velmarix::platform::stopsignals
