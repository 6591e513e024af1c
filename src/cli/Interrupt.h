#pragma once

#include <atomic>
#include <stop_token>
#include <thread>

namespace velmarix::cli {

// Ctrl-C for commands that work on many converters: the first asks that nothing new starts
// (what runs ends within its limits), the second that what runs stops now. Installed for as
// long as the object lives.
class Interrupt {
public:
    Interrupt();
    ~Interrupt();
    Interrupt(const Interrupt&) = delete;
    Interrupt& operator=(const Interrupt&) = delete;

    std::stop_token noNewWork() const { return noNewWork_.get_token(); }
    std::stop_token stopRunning() const { return stopRunning_.get_token(); }

private:
    std::stop_source noNewWork_;
    std::stop_source stopRunning_;
    // Signal handlers may only count; this thread turns the count into stop requests.
    std::jthread watcher_;
};

} // namespace velmarix::cli
