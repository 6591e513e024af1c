#pragma once

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <ctime>

// The settle time a benchmark passes as its first argument, 0 without one.
inline int settleMsFrom(int argc, char* argv[]) {
    return argc > 1 ? QByteArray(argv[1]).toInt() : 0;
}

// Quits the application right after `window` has painted for the first time, or `settleMs`
// later (to measure the program once its start-up work after the first paint is done too).
class QuitAfterFirstPaint : public QObject {
public:
    explicit QuitAfterFirstPaint(QWidget* window, int settleMs = 0)
        : window_(window), settleMs_(settleMs) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::Paint && !painted_) {
            painted_ = true;
            reportSinceLaunch();
            QTimer::singleShot(settleMs_, qApp, &QApplication::quit);
        }
        return false;
    }

private:
    // With VELMARIX_LAUNCH_NS (the wall clock in ns just before the program was started),
    // prints the microseconds from then to this first paint: what the user waits for, without
    // the work after it or the program's ending.
    static void reportSinceLaunch() {
        const QByteArray launch = qgetenv("VELMARIX_LAUNCH_NS");
        if (launch.isEmpty())
            return;
        timespec precise{};
        clock_gettime(CLOCK_REALTIME, &precise);
        const qint64 nowNs = qint64(precise.tv_sec) * 1000000000 + precise.tv_nsec;
        std::printf("%lld\n", static_cast<long long>((nowNs - launch.toLongLong()) / 1000));
        std::fflush(stdout);
    }

    QWidget* window_;
    int settleMs_;
    bool painted_ = false;
};
