#pragma once

#include "gui/UpdateChecker.h"
#include "versioncheck/VersionCheck.h"

#include <QString>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace velmarix::gui {

// The version check over HTTP, each on a thread of its own.
class VersionChecker : public QObject, public UpdateChecker {
    Q_OBJECT
public:
    // `server`: "http://host[:port]", the update server of the build settings by default.
    explicit VersionChecker(QString server = defaultUpdateServer(),
                            std::chrono::milliseconds totalTimeout = std::chrono::seconds(15));
    // Gives up the checks still running (each ends within a second) and waits for them.
    ~VersionChecker() override;
    void checkForNewerVersion(QObject* context, std::function<void(bool)> done) override;

private:
    struct Running {
        std::shared_ptr<std::atomic<bool>> done;
        std::jthread thread;
    };
    QString server_;
    std::chrono::milliseconds totalTimeout_;
    std::shared_ptr<std::atomic<bool>> abandon_;
    std::vector<Running> running_;
};

} // namespace velmarix::gui
