#pragma once

#include "devicelink/UpdaterArguments.h"
#include "deviceupdate/BusyRetry.h"

#include <functional>
#include <stop_token>

namespace velmarix::updater {

// Where a run tells what it does, as it goes.
struct UpdateReport {
    std::function<void(const QString& line)> step;
    std::function<void(int percent)> progress;
    // A file was sent whole and the device acknowledged it (its read-back may still be to come).
    std::function<void(const QString& name)> sent;
    // The converter answered busy, or did not answer (BusyWait::silent), and the run waits to
    // ask again (`step` hears it too).
    BusyNotice busy;
};

// What a run ended with, and the updater's exit code for it.
enum class UpdateOutcome { Done = 0, Failed = 1 };

// Sends and reads back what `request` asks for, in the order image, image read-back, firmware,
// firmware read-back. `address` is the converter's resolved dotted address. `firmware`, when
// given, is the firmware already read (a rollout reads it once for every converter); otherwise
// the request's firmware file is read here. `image`, when given, is the image a plan checked and
// the one sent, whatever the image file holds meanwhile. A transfer the converter answers busy is
// asked for again as `busy` says, one it does not answer at all as `away` says (by default
// not: the updater program's one try); still busy or silent, the run fails naming the count
// of tries.
UpdateOutcome runUpdate(const UpdateRequest& request, const QString& address,
                        const UpdateReport& report, std::stop_token stop = {},
                        const QByteArray* firmware = nullptr, const QByteArray* image = nullptr,
                        const BusyRetry& busy = {}, const AwayRetry& away = {.retries = 0});

} // namespace velmarix::updater
