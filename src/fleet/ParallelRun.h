#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace velmarix::fleet {

// Runs work(i) for each i below `count`, in order of i, on at most `parallel` threads of its
// own, starting one at most every `spacing` (a bounded rate on the network). Once `stop` is
// requested no further one starts; those running end as their work does. Returns when all
// started have ended.
template <typename Work>
void runInParallel(std::size_t count, int parallel, std::chrono::microseconds spacing,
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
    std::vector<std::jthread> threads;
    const std::size_t workers = std::min<std::size_t>(std::max(parallel, 1), count);
    threads.reserve(workers);
    for (std::size_t k = 0; k < workers; ++k)
        threads.emplace_back(worker);
}

} // namespace velmarix::fleet
