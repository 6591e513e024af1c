#pragma once

#include <atomic>

namespace velmarix::platform::stopsignals {

// What the handlers count. A handler can reach nothing else, so these are the process's own;
// lock-free atomics are safe to touch in a handler.
struct Counts {
    std::atomic<int> interrupts{0};
    std::atomic<bool> terminated{false};
    std::atomic<int> firstSignal{0};
};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

Counts& counts();

// Counts one stop signal; true when it was the user's third Ctrl-C, which ends the process.
inline bool count(int number, bool isInterrupt) {
    int none = 0;
    counts().firstSignal.compare_exchange_strong(none, number);
    if (!isInterrupt) {
        counts().terminated = true;
        return false;
    }
    return counts().interrupts.fetch_add(1) + 1 >= 3;
}

// The system's half, one per system: the handlers in, and out again when no signal came (once
// one came the process is on its way out and keeps them, so the report is not cut short).
void installHandlers();
void restoreHandlers();

} // namespace velmarix::platform::stopsignals
