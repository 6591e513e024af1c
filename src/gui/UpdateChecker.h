#pragma once

#include <QObject>
#include <functional>

namespace velmarix::gui {

// Asks whether a newer version of the configurator exists; answers later through `done`
// (on the user-interface thread, while `context` lives), never blocking the windows.
class UpdateChecker {
public:
    virtual ~UpdateChecker() = default;
    virtual void checkForNewerVersion(QObject* context, std::function<void(bool)> done) = 0;
};

} // namespace velmarix::gui
