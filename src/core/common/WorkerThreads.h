#pragma once

#include <algorithm>
#include <atomic>
#include <memory>
#include <stop_token>
#include <thread>
#include <vector>

namespace velmarix {

// Threads that each run one piece of work to its end, for work that must not hold up its
// caller (a ping sequence, a version check, a TFTP transfer). Threads that have ended are
// joined when the next one starts; the rest are told to stop, through their stop token, and
// joined when the set is cleared or goes.
class WorkerThreads {
public:
    WorkerThreads() = default;
    ~WorkerThreads() { clear(); }
    WorkerThreads(const WorkerThreads&) = delete;
    WorkerThreads& operator=(const WorkerThreads&) = delete;

    // Runs `work(std::stop_token)` on a thread of its own.
    template <typename Work> void start(Work work) {
        joinEnded();
        auto done = std::make_shared<std::atomic<bool>>(false);
        workers_.push_back(
            {done, std::jthread([done, work = std::move(work)](std::stop_token stop) mutable {
                 work(stop);
                 *done = true;
             })});
    }

    // Tells every running piece of work to stop; nothing waits for it here.
    void requestStopAll() {
        for (Worker& worker : workers_)
            worker.thread.request_stop();
    }

    // How many are still running.
    std::size_t running() {
        joinEnded();
        return workers_.size();
    }

    // Tells every piece of work to stop, all at once, and then waits for all of them: many end
    // within the time one takes to notice.
    void clear() {
        requestStopAll();
        workers_.clear();
    }

private:
    struct Worker {
        std::shared_ptr<std::atomic<bool>> done;
        std::jthread thread; // asks its work to stop and joins it when it goes
    };

    void joinEnded() {
        std::erase_if(workers_, [](const Worker& worker) { return worker.done->load(); });
    }

    std::vector<Worker> workers_;
};

} // namespace velmarix
