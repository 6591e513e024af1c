#pragma once

// What the log's writer (LogWriter.cpp) asks of the system it runs on: each twin,
// LogWriterPosix.cpp and LogWriterWindows.cpp, writes in its system's own terms. Only the writer
// and its twins include this.

#include <QByteArray>
#include <QtGlobal>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

namespace velmarix::sim::logwriter {

using Clock = std::chrono::steady_clock;

// At the end, the lines still waiting get this long: a reader that keeps up has them, and one
// that reads nothing costs them, never more of the ending.
inline constexpr auto kLastWords = std::chrono::milliseconds(100);

// The log's descriptor as the system writes it; the writer's thread and the log's end share it.
class Output {
public:
    virtual ~Output() = default;
    // Runs `writeLines`, the writer thread's work, on that thread.
    virtual void run(const std::function<void()>& writeLines) = 0;
    // Whether `bytes` were written whole, where the system writes a line whole its own way;
    // nothing otherwise (then writeSome does it).
    virtual std::optional<bool> writeWhole(const QByteArray& bytes) = 0;
    // Writes some of the `length` bytes at `bytes`, waiting a while for room: how many were
    // written, 0 when none could be yet, -1 when nobody can read them any more.
    virtual qint64 writeSome(const char* bytes, qint64 length) = 0;
    // Once the stop was asked, its last words' time ending at `giveUpAt`: ends `writer`, or
    // leaves it to the process's end.
    virtual void end(std::jthread& writer, Clock::time_point giveUpAt) = 0;
};

// The output on the descriptor `fd`.
std::unique_ptr<Output> outputOn(int fd);

} // namespace velmarix::sim::logwriter
