#include "LogWriter.h"

#include <cerrno>
#include <chrono>
#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <poll.h>
#include <unistd.h>
#endif

namespace velmarix::sim {

namespace {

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

LogWriter::LogWriter(int fd)
    : fd_(fd), writer_([this](std::stop_token stop) { writeLines(stop); }) {}

LogWriter::~LogWriter() {
    giveUpAt_ = std::chrono::steady_clock::now() + kLastWords;
    writer_.request_stop();
    wake_.notify_all();
#ifdef _WIN32
    cancelStuckWrite();
#endif
}

#ifdef _WIN32

void LogWriter::cancelStuckWrite() {
    while (!finished_ && std::chrono::steady_clock::now() < giveUpAt_.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Still writing after its last words' time: the write waits for a reader that is not
    // coming.
    while (!finished_) {
        if (void* thread = writerThread_.load())
            CancelSynchronousIo(thread);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    writer_.join();
    if (void* thread = writerThread_.exchange(nullptr))
        CloseHandle(thread);
}

#endif

void LogWriter::line(const QString& text) {
    QByteArray bytes = text.toUtf8().left(kMaxLineBytes);
    bytes.append('\n');
    {
        const std::lock_guard lock(mutex_);
        if (queue_.size() >= kMaxQueuedLines) {
            ++dropped_;
            return;
        }
        queue_.push_back(std::move(bytes));
    }
    wake_.notify_one();
}

bool LogWriter::writeOut(const QByteArray& bytes, const std::stop_token& stop) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        // Stopping, the rest gets the last words' time; until then the wait is as long as it
        // takes.
        if (stop.stop_requested() && std::chrono::steady_clock::now() > giveUpAt_.load())
            return false;
#ifdef _WIN32
        // Windows cannot wait for room in a pipe: the write waits as long as the reader does.
        const int n =
            ::_write(fd_, bytes.constData() + done, static_cast<unsigned>(bytes.size() - done));
#else
        pollfd ready{fd_, POLLOUT, 0};
        if (::poll(&ready, 1, kRoomWaitMs) <= 0)
            continue;
        const ssize_t n =
            ::write(fd_, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
#endif
        if (n < 0 && errno != EINTR && errno != EAGAIN)
            return false; // nobody can read it any more
        if (n > 0)
            done += n;
    }
    return true;
}

void LogWriter::writeLines(std::stop_token stop) {
#ifdef _WIN32
    HANDLE self = nullptr;
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &self, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
    writerThread_ = self;
    const struct Finished {
        std::atomic<bool>& finished;
        ~Finished() { finished = true; }
    } announce{finished_};
#endif
    for (;;) {
        QByteArray next;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, stop, [this] { return !queue_.empty() || dropped_ > 0; });
            if (!queue_.empty()) {
                next = std::move(queue_.front());
                queue_.pop_front();
            } else if (dropped_ > 0) {
                next = QByteArray::number(dropped_) + " log lines dropped: nobody read them\n";
                dropped_ = 0;
            } else {
                return; // stopping with nothing left
            }
        }
        if (!writeOut(next, stop))
            return;
    }
}

} // namespace velmarix::sim
