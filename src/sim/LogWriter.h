#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <stop_token>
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
    // The queue and the writer's thread share it: a thread stuck in a write nothing can end
    // (Windows) is left to the process's end, still holding what it uses.
    struct Queue;
    static void writeLines(Queue& queue, const std::stop_token& stop);
    static bool writeOut(Queue& queue, const QByteArray& bytes, const std::stop_token& stop);
    std::shared_ptr<Queue> queue_;
    std::jthread writer_;
};

} // namespace velmarix::sim
