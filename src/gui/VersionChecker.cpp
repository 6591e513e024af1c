#include "gui/VersionChecker.h"

#include "platform/HttpGet.h"

#include <QMetaObject>
#include <QPointer>

namespace velmarix::gui {

VersionChecker::VersionChecker(QString server)
    : server_(std::move(server)), abandon_(std::make_shared<std::atomic<bool>>(false)) {}

VersionChecker::~VersionChecker() {
    *abandon_ = true;
    running_.clear(); // joins
}

void VersionChecker::checkForNewerVersion(QObject* context, std::function<void(bool)> done) {
    std::erase_if(running_, [](const Running& r) { return r.done->load(); });
    auto finished = std::make_shared<std::atomic<bool>>(false);
    QPointer<QObject> answerTo(context);
    running_.push_back({finished, std::jthread([this, finished, answerTo, done = std::move(done),
                                                server = server_, abandon = abandon_] {
                            const bool newer = platform::askForNewerVersion(
                                server, [abandon] { return abandon->load(); });
                            // Back on the windows' thread; dropped when the asker has gone.
                            QMetaObject::invokeMethod(
                                this,
                                [answerTo, done, newer] {
                                    if (answerTo)
                                        done(newer);
                                },
                                Qt::QueuedConnection);
                            *finished = true;
                        })});
}

} // namespace velmarix::gui
