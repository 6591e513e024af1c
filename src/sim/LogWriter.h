#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace velmarix::sim {

// The simulator's log on a file descriptor (its standard output) that nobody may be reading:
// lines queue here and a thread of its own writes them, so a full pipe holds up no transfer.
// When the queue is full, lines are dropped and counted; at the end it writes what it can
// within a tenth of a second and then gives up the rest, so a reader that reads nothing costs
// lines, never the ending.
class LogWriter {
public:
    explicit LogWriter(int fd);
    ~LogWriter();
    LogWriter(const LogWriter&) = delete;
    LogWriter& operator=(const LogWriter&) = delete;

    // Never blocks.
    void line(const QString& text);

private:
    void writeLines(std::stop_token stop);
    bool writeOut(const QByteArray& bytes, const std::stop_token& stop);

    int fd_;
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::deque<QByteArray> queue_;
    qint64 dropped_ = 0;
    std::atomic<std::chrono::steady_clock::time_point> giveUpAt_{
        std::chrono::steady_clock::time_point::max()};
#ifdef _WIN32
    // Windows cannot wait for room in a pipe, so a write nobody reads is cancelled at the end
    // through the writer's own thread handle.
    void cancelStuckWrite();
    std::atomic<void*> writerThread_{nullptr};
    std::atomic<bool> finished_{false};
#endif
    std::jthread writer_;
};

} // namespace velmarix::sim
