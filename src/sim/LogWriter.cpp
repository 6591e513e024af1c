// The simulator's log queue and its writer, the same on every system; each twin
// (LogWriterPosix.cpp, LogWriterWindows.cpp) writes the descriptor in its system's own terms.

#include "LogWriter.h"

#include "LogWriterSystem.h"
#include "platform/StandardStream.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace velmarix::sim {

namespace {

using logwriter::Clock;
using logwriter::kLastWords;

constexpr std::size_t kMaxQueuedLines = 1000;
// A line no longer than this is written whole once the pipe has room at all.
constexpr qsizetype kMaxLineBytes = 4000;

} // namespace

struct LogWriter::Queue {
    explicit Queue(int fd);
    const std::unique_ptr<logwriter::Output> output;
    std::mutex mutex;
    std::condition_variable_any wake;
    std::deque<QByteArray> lines;
    qint64 dropped = 0;
    std::atomic<Clock::time_point> giveUpAt{Clock::time_point::max()};
};

LogWriter::Queue::Queue(int fd) : output(logwriter::outputOn(fd)) {
    // LF line ends to a pipe or a file, as every program writes them.
    platform::prepareStandardStream(fd);
}

LogWriter::LogWriter(int fd)
    : queue_(std::make_shared<Queue>(fd)), writer_([queue = queue_](std::stop_token stop) {
          queue->output->run([&] { writeLines(*queue, stop); });
      }) {}

LogWriter::~LogWriter() {
    const Clock::time_point giveUpAt = Clock::now() + kLastWords;
    queue_->giveUpAt = giveUpAt;
    writer_.request_stop();
    queue_->wake.notify_all();
    queue_->output->end(writer_, giveUpAt);
}

void LogWriter::line(const QString& text) {
    QByteArray bytes = text.toUtf8().left(kMaxLineBytes);
    bytes.append('\n');
    {
        const std::lock_guard lock(queue_->mutex);
        if (queue_->lines.size() >= kMaxQueuedLines) {
            ++queue_->dropped;
            return;
        }
        queue_->lines.push_back(std::move(bytes));
    }
    queue_->wake.notify_one();
}

bool LogWriter::writeOut(Queue& queue, const QByteArray& bytes, const std::stop_token& stop) {
    if (const std::optional<bool> whole = queue.output->writeWhole(bytes))
        return *whole;
    qsizetype done = 0;
    while (done < bytes.size()) {
        // Stopping, the rest gets the last words' time; until then the wait is as long as it
        // takes.
        if (stop.stop_requested() && Clock::now() > queue.giveUpAt.load())
            return false;
        const qint64 n = queue.output->writeSome(bytes.constData() + done, bytes.size() - done);
        if (n < 0)
            return false; // nobody can read it any more
        done += n;
    }
    return true;
}

void LogWriter::writeLines(Queue& queue, const std::stop_token& stop) {
    for (;;) {
        QByteArray next;
        {
            std::unique_lock lock(queue.mutex);
            queue.wake.wait(lock, stop,
                            [&queue] { return !queue.lines.empty() || queue.dropped > 0; });
            if (!queue.lines.empty()) {
                next = std::move(queue.lines.front());
                queue.lines.pop_front();
            } else if (queue.dropped > 0) {
                next = QByteArray::number(queue.dropped) + " log lines dropped: nobody read them\n";
                queue.dropped = 0;
            } else {
                return; // stopping with nothing left
            }
        }
        if (!writeOut(queue, next, stop))
            return;
    }
}

} // namespace velmarix::sim
