/*
 * Reports "no newer version" from the event loop, so `done` never runs inside the call itself.
 */
#include "gui/UpdateChecker.h"

#include <QTimer>

namespace velmarix::gui {

void NoUpdateChecker::checkForNewerVersion(QObject* context, std::function<void(bool)> done) {
    QTimer::singleShot(0, context, [done = std::move(done)] { done(false); });
}

} // namespace velmarix::gui
