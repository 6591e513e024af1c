#pragma once

#include "common/WorkerThreads.h"
#include "gui/UpdateChecker.h"
#include "versioncheck/VersionCheck.h"

#include <QString>
#include <chrono>

namespace velmarix::gui {

// The version check over HTTP, each on a thread of its own.
class VersionChecker : public QObject, public UpdateChecker {
    Q_OBJECT
public:
    // `server`: "http://host[:port]", the update server of the build settings by default.
    explicit VersionChecker(QString server = defaultUpdateServer(),
                            std::chrono::milliseconds totalTimeout = std::chrono::seconds(15));
    void checkForNewerVersion(QObject* context, std::function<void(bool)> done) override;

private:
    QString server_;
    std::chrono::milliseconds totalTimeout_;
    // Last, so the checks still running are given up (each within a second) and waited for
    // while the rest of the object still stands.
    WorkerThreads checks_;
};

} // namespace velmarix::gui
