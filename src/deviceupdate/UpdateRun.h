#pragma once

#include "devicelink/UpdaterArguments.h"

#include <functional>
#include <stop_token>

namespace velmarix::updater {

// Where a run tells what it does, as it goes.
struct UpdateReport {
    std::function<void(const QString& line)> step;
    std::function<void(int percent)> progress;
};

// What a run ended with, and the updater's exit code for it.
enum class UpdateOutcome { Done = 0, Failed = 1 };

// Sends and reads back what `request` asks for, in the order image, image read-back, firmware,
// firmware read-back. `address` is the converter's resolved dotted address.
UpdateOutcome runUpdate(const UpdateRequest& request, const QString& address,
                        const UpdateReport& report, std::stop_token stop = {});

} // namespace velmarix::updater
