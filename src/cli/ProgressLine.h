#pragma once

#include "platform/StandardStream.h"

#include <QElapsedTimer>
#include <QString>
#include <QTextStream>

#include <functional>
#include <mutex>
#include <thread>

namespace velmarix::cli {

// A live line on standard error for long work, only when standard error is a terminal: what
// `now` says, with the time elapsed and an estimate of the time left, written again four times
// a second over itself. Off a terminal it prints nothing. The line is cleared when the object
// goes, so what follows starts on a clean line.
class ProgressLine {
public:
    // `now` says how far the work is (`done` of `total`) and anything else worth a word.
    struct Progress {
        qint64 done = 0;
        qint64 total = 0;
        QString text;
    };
    explicit ProgressLine(std::function<Progress()> now);
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // Runs `print` with the line out of the way (for a line of the work's own on stderr).
    void aside(const std::function<void()>& print);

private:
    void draw();
    void clear();

    std::function<Progress()> now_;
    bool live_;
    // A stream of its own, written from the ticker's thread.
    platform::StandardStreamDevice device_{platform::kStandardError};
    QTextStream err_{&device_};
    QElapsedTimer clock_;
    std::mutex mutex_;
    qsizetype drawn_ = 0;
    std::jthread ticker_;
};

} // namespace velmarix::cli
