#include "gui/VersionChecker.h"

#include "platform/HttpGet.h"

#include <QMetaObject>
#include <QPointer>

namespace velmarix::gui {

VersionChecker::VersionChecker(QString server, std::chrono::milliseconds totalTimeout)
    : server_(std::move(server)), totalTimeout_(totalTimeout),
      abandon_(std::make_shared<std::atomic<bool>>(false)) {}

VersionChecker::~VersionChecker() {
    *abandon_ = true;
    running_.clear(); // joins
}

void VersionChecker::checkForNewerVersion(QObject* context, std::function<void(bool)> done) {
    std::erase_if(running_, [](const Running& r) { return r.done->load(); });
    auto finished = std::make_shared<std::atomic<bool>>(false);
    const auto ask = [this, finished, answerTo = QPointer<QObject>(context), done = std::move(done),
                      server = server_, timeout = totalTimeout_, abandon = abandon_] {
        const bool newer = platform::askForNewerVersion(
            server, [abandon] { return abandon->load(); }, timeout);
        // Back on the windows' thread; dropped when the asker has gone.
        QMetaObject::invokeMethod(
            this,
            [answerTo, done, newer] {
                if (answerTo)
                    done(newer);
            },
            Qt::QueuedConnection);
        *finished = true;
    };
    running_.push_back({finished, std::jthread(ask)});
}

} // namespace velmarix::gui
