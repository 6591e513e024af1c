#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <stop_token>
#include <system_error>
#include <thread>
#include <vector>

namespace velmarix::fleet {

// How the threads of a parallel run started.
struct ParallelStart {
    std::size_t asked = 0;   // threads the run wanted
    std::size_t started = 0; // threads it got; with none, the caller's own thread did the work
    std::size_t refused() const { return asked - started; }
};

// Runs work(i) for each i below `count`, in order of i, on at most `parallel` threads of its
// own, starting one at most every `spacing` (a bounded rate on the network). Once `stop` is
// requested no further one starts; those running end as their work does. Returns when all
// started have ended. A thread the system refuses is counted, not thrown: the rest do the
// work, and when none could start, the calling thread does it alone.
template <typename Work>
ParallelStart runInParallel(std::size_t count, int parallel, std::chrono::microseconds spacing,
                            std::stop_token stop, Work work) {
    using Clock = std::chrono::steady_clock;
    std::mutex pace;
    std::size_t next = 0;
    Clock::time_point nextStart = Clock::now();
    const auto worker = [&] {
        for (;;) {
            std::size_t i = 0;
            {
                const std::lock_guard lock(pace);
                while (Clock::now() < nextStart && !stop.stop_requested())
                    std::this_thread::sleep_for(std::min<Clock::duration>(
                        nextStart - Clock::now(), std::chrono::milliseconds(20)));
                if (stop.stop_requested() || next >= count)
                    return;
                i = next++;
                nextStart = std::max(nextStart, Clock::now() - spacing) + spacing;
            }
            work(i);
        }
    };
    ParallelStart start;
    start.asked = std::min<std::size_t>(std::max(parallel, 1), count);
    {
        std::vector<std::jthread> threads;
        threads.reserve(start.asked);
        for (std::size_t k = 0; k < start.asked; ++k) {
            try {
                threads.emplace_back(worker);
                ++start.started;
            } catch (const std::system_error&) {
                break; // the system gives no more; those started carry on
            }
        }
        if (start.started == 0 && start.asked > 0)
            worker();
    } // every thread joined here
    return start;
}

} // namespace velmarix::fleet
