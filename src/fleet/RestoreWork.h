#pragma once

#include "common/Status.h"
#include "fleet/ConverterUpdate.h"
#include "fleet/JournalReader.h"
#include "fleet/PlantNews.h"
#include "fleet/PlantPace.h"
#include "plant/PlantState.h"

#include <QByteArray>
#include <QList>
#include <QLockFile>
#include <QSet>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace velmarix {
class LangStrings;
}

// Putting converters back as the history says they were: one (restore, the Plant window's
// Restore…) or all a rollout changed (rollout --undo). The drivers choose, ask and show.
namespace velmarix::fleet {

// The change whose "before" a restore puts back, what it puts back (the image the converter
// held then, and the firmware when the change sent firmware and the history kept the one before)
// and the refusal, worded, when it cannot: that "before" is unknown, or a kept file was altered.
struct RestorePlan {
    std::uint32_t address = 0;
    ChangeRecord change;
    QByteArray image;
    std::optional<QByteArray> firmware;
    QString refusal; // empty when it can be put back
    bool canPutBack() const { return refusal.isEmpty(); }
    QString configuration() const;
    // "the image it held before entry 5 (76f65396d633) and firmware 1a2b3c4d5e6f"
    QString what() const;
};

// The restore of the converter at `address`: before its last change, or before entry `entryId`
// (either of a change's two entries). A history that holds no change of it, or no such entry of
// it, or cannot be read, fails, worded; a "before" that cannot be put back is a plan with its
// refusal.
Result<RestorePlan> planRestore(const QString& historyDir, std::uint32_t address,
                                const std::optional<qint64>& entryId, const LangStrings& texts);

// The undo of run `runId` (a rollout's id, as history shows it): for each converter the run
// changed, in the order of its first change, the restore of that first change's "before". A
// change that ended saying nothing was sent is left out: it changed nothing. A run the history
// holds no change of fails, worded.
Result<QList<RestorePlan>> planUndo(const QString& historyDir, const QString& runId,
                                    const LangStrings& texts);

// Puts back what `plan` says on its converter, recorded as a restore of its change: the image,
// and the firmware when the plan has it, read back and compared (restoreConverter).
ConverterOutcome putBack(const RestorePlan& plan, const RolloutSettings& settings,
                         std::stop_token stop, const StepReport& step = {});

// Restores several at a time, as a rollout updates: one failure stops no other; a plan that
// cannot be put back is named (Refused, with its refusal) and its converter left as it is.
class RestoreWork {
public:
    RestoreWork(QList<RestorePlan> plans, RolloutSettings settings, int parallel = UpdateParallel);

    // Before run: the rollout lock, then the journal (beginRollout).
    Result<std::unique_ptr<QLockFile>> begin(const QString& dirData, const QString& program,
                                             const LangStrings& texts);
    WorkEnd run(const StopTokens& stop, PlantNews& news);

    const Tally& tally() const { return tally_; }
    const QList<RestorePlan>& plans() const { return plans_; }
    const RolloutSettings& settings() const { return settings_; }
    const std::vector<ConverterOutcome>& outcomes() const { return outcomes_; }
    StateCounts counts() const;
    bool allReachedGoal() const;
    // The plans whose converter was not put back.
    QList<RestorePlan> left() const;

private:
    QList<RestorePlan> plans_;
    RolloutSettings settings_;
    int parallel_;
    std::vector<ConverterOutcome> outcomes_;
    Tally tally_;
};

} // namespace velmarix::fleet
