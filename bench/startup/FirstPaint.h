#pragma once

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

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
            QTimer::singleShot(settleMs_, qApp, &QApplication::quit);
        }
        return false;
    }

private:
    QWidget* window_;
    int settleMs_;
    bool painted_ = false;
};
