/*
 * Counts SIGINT and SIGTERM in a process-wide counter that a watcher thread polls every 50 ms,
 * turning the first signal into a stop request on one source and the second into one on the other.
 */
#include "Interrupt.h"

#include <chrono>
#include <csignal>

namespace velmarix::cli {

namespace {

volatile std::sig_atomic_t interrupts = 0;

extern "C" void countInterrupt(int) {
    interrupts = interrupts + 1;
}

} // namespace

Interrupt::Interrupt() {
    // The counter outlives the object, so signals counted for an earlier one are cleared first.
    interrupts = 0;
    std::signal(SIGINT, countInterrupt);
    std::signal(SIGTERM, countInterrupt);
    watcher_ = std::jthread([this](std::stop_token ending) {
        while (!ending.stop_requested()) {
            if (interrupts >= 1)
                noNewWork_.request_stop();
            if (interrupts >= 2)
                stopRunning_.request_stop();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
}

Interrupt::~Interrupt() {
    watcher_.request_stop();
    watcher_.join();
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
}

} // namespace velmarix::cli
