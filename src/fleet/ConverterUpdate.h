#pragma once

#include "common/Status.h"
#include "devicelink/UpdaterCall.h"
#include "deviceupdate/BusyRetry.h"
#include "fleet/Journal.h"
#include "plant/PlantState.h"
#include "plant/RolloutStages.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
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
    // The history each change is recorded in, before the converter is touched and after, and
    // the run the changes belong to (attachJournal sets both). Without one nothing is recorded.
    std::shared_ptr<Journal> journal;
    QString runId;
    updater::AwayRetry away; // and one it does not answer at all so
    // `--stages`: the plan in stages, each started only when the one before ended with at most
    // maxFailures converters not updated; empty, one stage of every converter.
    QList<StageMark> stages;
    int maxFailures = 0;
    // A converter whose image may have changed but is not the one sent gets back the image
    // the history recorded it held before (restoreAfterFailure).
    bool restoreOnFailure = false;
};

// Opens the history in the data folder `dirData` for `settings`, with a new run id; `program`
// names the writer. A history that cannot take an entry fails, naming the file: the caller
// refuses the work then, since a change that cannot be recorded is not made.
Status attachJournal(RolloutSettings& settings, const QString& dirData, const QString& program);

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
    // The history's entry of the change and what it recorded the converter held before it,
    // when one was recorded; whether its image may have changed (bank.bin went, in part or
    // whole).
    std::optional<qint64> change;
    std::optional<ConverterBefore> before;
    bool imageTouched = false;
    // With restoreOnFailure, what became of the restore of a converter left changed.
    struct Restore {
        enum class Kind { Restored, Failed, NotRestored };
        Kind kind = Kind::NotRestored;
        QString reason;               // why it failed or was not done
        std::optional<qint64> change; // the restore's own history entry
    };
    std::optional<Restore> restore;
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

// Puts `image` (and settings.firmware when settings.options.firmware) back on the converter at
// `address` as updateConverter sends, recorded as a restore of history entry `restores`, with
// `configuration` named; no configuration's bank.bin is written.
ConverterOutcome restoreConverter(const QString& configuration, const QByteArray& image,
                                  std::uint32_t address, const RolloutSettings& settings,
                                  qint64 restores, std::stop_token stop,
                                  const StepReport& step = {});

} // namespace velmarix::fleet
