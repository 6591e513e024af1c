/*
 * Keeps one status line current on a terminal while the caller goes on working. The constructor
 * starts a thread that asks now_ for the progress and redraws; aside and the destructor erase the
 * line under the same mutex, which guards err_ and drawn_. drawn_ is the width on screen, 0 when
 * there is no line.
 */
#include "cli/ProgressLine.h"

#include <chrono>

namespace velmarix::cli {

namespace {

QString duration(qint64 seconds) {
    return seconds >= 60 ? QStringLiteral("%1 min %2 s").arg(seconds / 60).arg(seconds % 60)
                         : QStringLiteral("%1 s").arg(seconds);
}

} // namespace

ProgressLine::ProgressLine(std::function<Progress()> now)
    : now_(std::move(now)), live_(platform::isTerminal(platform::kStandardError)) {
    clock_.start();
    if (!live_)
        return;
    ticker_ = std::jthread([this](std::stop_token ending) {
        while (!ending.stop_requested()) {
            draw();
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
    });
}

ProgressLine::~ProgressLine() {
    if (!live_)
        return;
    // Assigning an empty jthread requests the stop and joins, so no draw can follow the last
    // clear.
    ticker_ = {};
    const std::lock_guard lock(mutex_);
    clear();
}

void ProgressLine::aside(const std::function<void()>& print) {
    const std::lock_guard lock(mutex_);
    clear();
    print();
}

void ProgressLine::clear() {
    if (drawn_ == 0)
        return;
    err_ << '\r' << QString(drawn_, u' ') << '\r' << Qt::flush;
    drawn_ = 0;
}

// now_ runs on the ticker's thread, outside the lock. With 25 of 100 done after 10000 ms, 10000 *
// 75 / 25 / 1000 gives "about 30 s left".
void ProgressLine::draw() {
    const Progress progress = now_();
    const qint64 seconds = clock_.elapsed() / 1000;
    QString line = QStringLiteral("%1/%2").arg(progress.done).arg(progress.total);
    if (!progress.text.isEmpty())
        line += QStringLiteral(", ") + progress.text;
    line += QStringLiteral(", %1").arg(duration(seconds));
    // The pace so far, once there is any, for what is left.
    if (progress.done > 0 && progress.done < progress.total)
        line += QStringLiteral(", about %1 left")
                    .arg(duration(clock_.elapsed() * (progress.total - progress.done) /
                                  progress.done / 1000));
    const std::lock_guard lock(mutex_);
    // Spaces cover the tail of a longer earlier line: 30 wide, then 24, adds 6.
    const qsizetype width = line.size();
    err_ << '\r' << line << QString(std::max<qsizetype>(0, drawn_ - width), u' ') << Qt::flush;
    drawn_ = width;
}

} // namespace velmarix::cli
