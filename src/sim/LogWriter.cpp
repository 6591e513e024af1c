#include "LogWriter.h"

#include "platform/StandardStream.h"

#include <QtGlobal>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <poll.h>
#include <unistd.h>
#endif

namespace velmarix::sim {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kMaxQueuedLines = 1000;
// A line no longer than this is written whole once the pipe has room at all.
constexpr qsizetype kMaxLineBytes = 4000;
// At the end, the lines still waiting get this long: a reader that keeps up has them, and one
// that reads nothing costs them, never more of the ending.
constexpr auto kLastWords = std::chrono::milliseconds(100);
#ifndef _WIN32
// How long one wait for room in the pipe lasts, so the end of the last words is seen soon.
constexpr int kRoomWaitMs = 20;
#endif

} // namespace

struct LogWriter::Queue {
    explicit Queue(int descriptor);
    const int fd;
    std::mutex mutex;
    std::condition_variable_any wake;
    std::deque<QByteArray> lines;
    qint64 dropped = 0;
    std::atomic<Clock::time_point> giveUpAt{Clock::time_point::max()};
#ifdef _WIN32
    // The writer's own thread handle, for cancelling its write.
    std::atomic<void*> writerThread{nullptr};
    // A console is given the letters, not the bytes; nothing when the log goes elsewhere.
    std::unique_ptr<platform::StandardStreamDevice> console =
        platform::isTerminal(fd) ? std::make_unique<platform::StandardStreamDevice>(fd) : nullptr;
    std::atomic<bool> finished{false};
#endif
};

LogWriter::Queue::Queue(int descriptor) : fd(descriptor) {
    // LF line ends to a pipe or a file, as every program writes them.
    platform::prepareStandardStream(fd);
}

LogWriter::LogWriter(int fd)
    : queue_(std::make_shared<Queue>(fd)),
      writer_([queue = queue_](std::stop_token stop) { writeLines(*queue, stop); }) {}

LogWriter::~LogWriter() {
    queue_->giveUpAt = Clock::now() + kLastWords;
    writer_.request_stop();
    queue_->wake.notify_all();
#ifdef _WIN32
    cancelStuckWrite();
#endif
}

#ifdef _WIN32

void LogWriter::cancelStuckWrite() {
    Queue& queue = *queue_;
    while (!queue.finished && Clock::now() < queue.giveUpAt.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Still writing after its last words' time: the write waits for a reader that is not
    // coming. Where it cannot be cancelled either (a pipe under Wine), the thread is left in it
    // until the process ends, holding only the queue, and its handle goes with the process.
    const Clock::time_point cancelUntil = Clock::now() + kLastWords;
    while (!queue.finished && Clock::now() < cancelUntil) {
        if (void* thread = queue.writerThread.load())
            CancelSynchronousIo(thread);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!queue.finished) {
        writer_.detach();
        return;
    }
    writer_.join();
    if (void* thread = queue.writerThread.exchange(nullptr))
        CloseHandle(thread);
}

#endif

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
#ifdef _WIN32
    if (queue.console)
        return queue.console->write(bytes) == bytes.size();
#endif
    qsizetype done = 0;
    while (done < bytes.size()) {
        // Stopping, the rest gets the last words' time; until then the wait is as long as it
        // takes.
        if (stop.stop_requested() && Clock::now() > queue.giveUpAt.load())
            return false;
#ifdef _WIN32
        // Windows cannot wait for room in a pipe: the write waits as long as the reader does.
        const int n = ::_write(queue.fd, bytes.constData() + done,
                               static_cast<unsigned>(bytes.size() - done));
#else
        pollfd ready{queue.fd, POLLOUT, 0};
        if (::poll(&ready, 1, kRoomWaitMs) <= 0)
            continue;
        const ssize_t n =
            ::write(queue.fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
#endif
        if (n < 0 && errno != EINTR && errno != EAGAIN)
            return false; // nobody can read it any more
        if (n > 0)
            done += n;
    }
    return true;
}

void LogWriter::writeLines(Queue& queue, const std::stop_token& stop) {
#ifdef _WIN32
    HANDLE self = nullptr;
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &self, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
    queue.writerThread = self;
    const struct Finished {
        std::atomic<bool>& finished;
        ~Finished() { finished = true; }
    } announce{queue.finished};
#endif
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
