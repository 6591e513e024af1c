/*
 * Runs each version check on a worker thread, where the HTTP request may block, and queues the
 * answer back to the thread this object lives in.
 */
#include "gui/VersionChecker.h"

#include "platform/HttpGet.h"

#include <QMetaObject>
#include <QPointer>

namespace velmarix::gui {

VersionChecker::VersionChecker(QString server, std::chrono::milliseconds totalTimeout)
    : server_(std::move(server)), totalTimeout_(totalTimeout) {}

void VersionChecker::checkForNewerVersion(QObject* context, std::function<void(bool)> done) {
    checks_.start([this, answerTo = QPointer<QObject>(context), done = std::move(done),
                   server = server_, timeout = totalTimeout_](std::stop_token stop) {
        const bool newer = platform::askForNewerVersion(
            server, [stop] { return stop.stop_requested(); }, timeout);
        // Back on the windows' thread; dropped when the asker has gone.
        QMetaObject::invokeMethod(
            this,
            [answerTo, done, newer] {
                // The QPointer turns null when the context is destroyed; testing it here, in the
                // queued call, also covers a context deleted while the request ran.
                if (answerTo)
                    done(newer);
            },
            Qt::QueuedConnection);
    });
}

} // namespace velmarix::gui
