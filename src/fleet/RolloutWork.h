#pragma once

#include "common/Status.h"
#include "fleet/ConverterUpdate.h"
#include "fleet/PlantNews.h"
#include "fleet/PlantPace.h"
#include "fleet/PlantPlan.h"
#include "plant/PlantState.h"

#include <QLockFile>
#include <QSet>
#include <memory>
#include <optional>
#include <vector>

namespace velmarix {
class LangStrings;
}

namespace velmarix::fleet {

// Before a rollout's first write, wherever it runs: the rollout lock taken (takeRolloutLock),
// then the journal opened into `settings` (a change that cannot be recorded is not made), for
// `program`. A failure is worded by `texts`, and nothing may be sent; the lock is held until
// the result goes.
Result<std::unique_ptr<QLockFile>> beginRollout(RolloutSettings& settings, const QString& dirData,
                                                const QString& program, const LangStrings& texts);

// The stages `stagesText` asks for (`--stages`, the Plant window's field; empty: all at once),
// checked against a plan of `targets` converters and kept in `settings`; stages that do not parse
// or leaves converters without a stage is refused, worded by `texts`, and nothing is set.
Status takeStages(RolloutSettings& settings, const QString& stagesText, int targets,
                  const LangStrings& texts);

// The firmware a rollout sends, once it is read.
struct RolloutFirmware {
    Status status = Status::success(); // or why nothing is sent at all
    QString skipped; // the firmware file that is not there, so the firmware is not sent
};

// The converters of a checked plan updated as update does, several at a time; one failure stops
// no other. The settings say what is sent (and with changedOnly, that converters in step are
// skipped); their firmwarePath is masterFirmwarePath(Dir_Master).
class RolloutWork {
public:
    RolloutWork(QList<PlantTarget> targets, RolloutSettings settings,
                int parallel = UpdateParallel);

    // Before run or dryRun: the firmware read once for all when the choices ask for it (two
    // reads that agree), then the refusal of a rollout that would send nothing.
    RolloutFirmware prepare();
    // Before run: beginRollout for this rollout's settings (the lock, then the journal).
    Result<std::unique_ptr<QLockFile>> begin(const QString& dirData, const QString& program,
                                             const LangStrings& texts) {
        return beginRollout(settings_, dirData, program, texts);
    }

    // Sends nothing: every row would be updated, or with changedOnly each converter is read
    // (read only) and says whether it would be updated and why.
    WorkEnd dryRun(const StopTokens& stop, PlantNews& news);
    // Updates each converter; news of each row's start, steps (only real news: a 16 MiB firmware
    // reports a percentage per block) and end. In the settings' stages: each starts (news of
    // it) once the one before ended with at most settings.maxFailures converters not updated;
    // the first that ended with more stops the rollout, its later rows never started. With
    // restoreOnFailure, a converter left changed is restored before its row ends.
    WorkEnd run(const StopTokens& stop, PlantNews& news);

    const Tally& tally() const { return tally_; }
    const QList<PlantTarget>& targets() const { return targets_; }
    const RolloutSettings& settings() const { return settings_; }
    // In the order of the targets; those never started are NotStarted.
    const std::vector<ConverterOutcome>& outcomes() const { return outcomes_; }
    StateCounts counts() const;
    bool allReachedGoal() const;
    // The plan's lines of the rows that did not reach their goal: a plan that resumes the rest.
    QSet<int> linesLeft() const;
    // The stages run ran in (one of every converter without settings.stages), and the stop
    // after one that failed.
    const QList<Stage>& stages() const { return stages_; }
    const std::optional<StageStop>& stageStop() const { return stageStop_; }

private:
    void updateOne(std::size_t i, const StopTokens& stop, const RolloutSettings& settings,
                   PlantNews& news);
    WorkEnd endOf(const StopTokens& stop) const;

    QList<PlantTarget> targets_;
    RolloutSettings settings_;
    int parallel_;
    std::vector<ConverterOutcome> outcomes_;
    Tally tally_;
    QList<Stage> stages_;
    std::optional<StageStop> stageStop_;
};

} // namespace velmarix::fleet
