#pragma once

#include "common/Status.h"
#include "devicelink/UpdaterCall.h"
#include "deviceupdate/BusyRetry.h"
#include "plant/PlantState.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <utility>

namespace velmarix {
class LangStrings;
}

namespace velmarix::fleet {

// What a rollout sends to every converter it updates.
struct RolloutSettings {
    UpdateOptions options;
    bool changedOnly = false;
    QString firmwarePath;
    std::optional<QByteArray> firmware; // read once for every converter
    const LangStrings* texts = nullptr;
    updater::BusyRetry busy; // a transfer the converter answers busy is asked for again so
    updater::AwayRetry away; // and one it does not answer at all so
};

// How one converter of a rollout ended.
struct ConverterOutcome {
    ConverterOutcome(PlantState ended = PlantState::NotStarted, QString why = {})
        : state(ended), reason(std::move(why)) {}

    PlantState state = PlantState::NotStarted;
    QString reason;
    // What the update learnt of the image the converter holds: nothing new (nothing was sent
    // to it), the image it was read back (or found) holding, or that an image went to it
    // without a read-back, so what was read of it before may be stale.
    enum class Image { AsBefore, Known, Unknown };
    Image image = Image::AsBefore;
    QByteArray imageHeld;        // with Known
    updater::RetryCount retries; // transfers asked for again (busy, no answer)
};

// Whether the converter ended holding what the rollout sends.
bool reachedGoal(const ConverterOutcome& outcome);

// Reads into `settings` the firmware every converter of a rollout gets, when its choices ask for
// it: once, as two reads that agree, so a file being written over while the rollout starts is
// refused rather than sent torn. Without a firmware file the firmware choices are cleared and
// the result names the missing file (the caller says it was skipped); empty otherwise.
Result<QString> takeRolloutFirmware(RolloutSettings& settings);

// Success when a rollout with these choices sends something: the configuration, or a firmware
// that is there (takeRolloutFirmware clears the firmware choices when MASTER/ holds none). A
// rollout that would send nothing is refused, not reported as updating every converter.
Status somethingToSend(const UpdateOptions& options);

// What a rollout would do to the converter at `address`, reading it only: with changedOnly,
// what the rollout would send (`image`, the firmware) compared with what the converter holds.
ConverterOutcome wouldUpdateConverter(const QByteArray& image, std::uint32_t address,
                                      const RolloutSettings& settings, std::stop_token stop);

// As update does, with `image`, the image the plan checked (readSendableConfiguration): saved
// as the configuration's bank.bin, a ping, then the updater's transfers and read-back
// compares, here on the caller's thread. The image sent is `image`, never one built again.
// `step` hears each step and its percentage, `busy` each wait for a busy converter (also a
// step).
using StepReport = std::function<void(const QString& step, int percent)>;
ConverterOutcome updateConverter(const QString& projectDir, const QByteArray& image,
                                 std::uint32_t address, const RolloutSettings& settings,
                                 std::stop_token stop, const StepReport& step = {},
                                 const updater::BusyNotice& busy = {});

} // namespace velmarix::fleet
