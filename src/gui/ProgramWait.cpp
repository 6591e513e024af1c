/*
 * Starts a program and polls it from a nested event loop, which keeps the windows painting while a
 * filter on the application discards user input. The outcome stays NotStarted unless the start
 * succeeds, and is then set by the poll that ends the loop.
 */
#include "gui/ProgramWait.h"

#include "platform/ProgramRunner.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace velmarix::gui {

namespace {

// Swallows user input (and closing) for every window while installed; painting goes on.
class InputBlocker : public QObject {
public:
    // Constructor and destructor must stay paired, since Qt keeps override cursors on a stack.
    InputBlocker() {
        qApp->installEventFilter(this);
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~InputBlocker() override {
        QApplication::restoreOverrideCursor();
        qApp->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Wheel:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::ContextMenu:
        case QEvent::Close:
            // An ignored close event tells Qt to keep the window open; returning true stops the
            // event from reaching its target.
            event->ignore();
            return true;
        default:
            return false;
        }
    }
};

} // namespace

ProgramWaitResult startProgramAndWait(const QString& program, const QStringList& arguments,
                                      bool hidden, std::chrono::milliseconds limit) {
    std::optional<platform::ProgramRunner> spawned =
        platform::ProgramRunner::start(program, arguments, hidden);
    if (!spawned)
        return {};

    ProgramWaitResult result;
    result.processId = spawned->processId();
    // Created only after a successful start and removed on return, so a failed start never blocks
    // input.
    const InputBlocker blocker;
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        // Checked before the limit, so a program that has ended by the last poll counts as Ended
        // even if the time is up too.
        if (spawned->hasEnded()) {
            result.outcome = ProgramWaitResult::Outcome::Ended;
            loop.quit();
        } else if (clock.elapsed() >= limit.count()) {
            result.outcome = ProgramWaitResult::Outcome::StillRunning;
            loop.quit();
        }
    });
    poll.start();
    loop.exec();
    return result;
}

} // namespace velmarix::gui
