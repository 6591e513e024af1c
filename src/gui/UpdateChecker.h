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

// Until the version query is built: there is never a newer version.
class NoUpdateChecker : public UpdateChecker {
public:
    void checkForNewerVersion(QObject* context, std::function<void(bool)> done) override;
};

} // namespace velmarix::gui
