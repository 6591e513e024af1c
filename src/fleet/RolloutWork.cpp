/*
 * Updates a plan's converters on worker threads, stage by stage. A worker writes the outcome slot
 * of its own row, so the rows need no lock, while the tally is shared by the workers. Outcomes are
 * summed up once runInParallel has returned: after each stage to decide whether the next may
 * start, and at the end for the closing news. The lock, the journal and the firmware go into
 * settings_, so begin and prepare must come before run, which works on its own copy.
 */
#include "fleet/RolloutWork.h"

#include "fleet/FailedRestore.h"
#include "fleet/ParallelRun.h"
#include "fleet/RolloutLock.h"
#include "localisation/LangStrings.h"
#include "localisation/TextIds.h"

#include <QFileInfo>

#include <algorithm>
#include <utility>

namespace velmarix::fleet {

// outcomes_ is sized from targets_, not from the parameter, which is already moved from; this
// holds because targets_ is declared first.
RolloutWork::RolloutWork(QList<PlantTarget> targets, RolloutSettings settings, int parallel)
    : targets_(std::move(targets)), settings_(std::move(settings)), parallel_(parallel),
      outcomes_(static_cast<std::size_t>(targets_.size())) {
    tally_.total = static_cast<int>(targets_.size());
}

Result<std::unique_ptr<QLockFile>> beginRollout(RolloutSettings& settings, const QString& dirData,
                                                const QString& program, const LangStrings& texts) {
    Result<std::unique_ptr<QLockFile>> lock = takeRolloutLock(dirData, texts);
    if (!lock.ok())
        return lock;
    // If the journal fails, the local lock is destroyed on return, which frees the folder for the
    // next rollout.
    if (const Status recorded = attachJournal(settings, dirData, program); !recorded.ok())
        return Status::failure(
            texts.text(text::HistoryCannotRecord).arg(messageOf(recorded, texts)));
    return lock;
}

// The old stages are cleared before anything is checked, so a refusal leaves none. As run takes an
// empty list for one stage of all converters, a caller must not go on after a refusal.
Status takeStages(RolloutSettings& settings, const QString& stagesText, int targets,
                  const LangStrings& texts) {
    settings.stages.clear();
    if (stagesText.trimmed().isEmpty())
        return Status::success();
    Result<QList<StageMark>> marks = parseStages(stagesText, texts);
    if (!marks.ok())
        return marks.status();
    // The split is only a check here: the marks are kept, and run splits them again over its own
    // targets.
    if (const Result<QList<Stage>> split = splitIntoStages(marks.value(), targets, texts);
        !split.ok())
        return split.status();
    settings.stages = std::move(marks.value());
    return Status::success();
}

RolloutFirmware RolloutWork::prepare() {
    const Result<QString> missing = takeRolloutFirmware(settings_);
    if (!missing.ok())
        return {missing.status(), {}};
    // A firmware file that is not there is no failure: its name goes back as skipped, and the
    // status depends on whether the options still leave something to send.
    return {somethingToSend(settings_.options), missing.value()};
}

// Ignores the stages and parallel_, and spaces out its new addresses, which run does not. It fills
// the same outcomes_ and tally_ as run, and neither resets them: with 5 targets, a dryRun and then
// a run on one object would count 10 done.
WorkEnd RolloutWork::dryRun(const StopTokens& stop, PlantNews& news) {
    RolloutSettings reading = settings_;
    reading.busy.noNewTry = stop.noNewWork;
    const ParallelStart threads = runInParallel(
        outcomes_.size(), UpdateParallel, NewAddressSpacing, stop.noNewWork, [&](std::size_t i) {
            const PlantTarget& target = std::as_const(targets_)[static_cast<qsizetype>(i)];
            outcomes_[i] =
                wouldUpdateConverter(target.image, target.address, reading, stop.stopRunning);
            ++tally_.done;
            RowNews ended(i, target.address);
            ended.outcome = outcomes_[i];
            news.row(ended);
            news.progress(tally_);
        });
    news.threads(threads);
    const WorkEnd end = endOf(stop);
    news.end(end);
    return end;
}

WorkEnd RolloutWork::run(const StopTokens& stop, PlantNews& news) {
    RolloutSettings settings = settings_;
    settings.busy.noNewTry = stop.noNewWork; // a stop asks a busy converter no more
    const int total = static_cast<int>(targets_.size());
    stages_ = {Stage{0, total}};
    if (!settings_.stages.isEmpty()) {
        // The texts are dereferenced here, so they must be set whenever there are stages.
        const Result<QList<Stage>> split =
            splitIntoStages(settings_.stages, total, *settings_.texts);
        if (!split.ok()) { // the drivers split first; nothing is sent either way
            WorkEnd end = endOf(stop);
            end.notDoneWhy = split.error();
            news.end(end);
            return end;
        }
        stages_ = split.value();
    }
    ParallelStart threads;
    for (qsizetype index = 0; index < stages_.size() && !stop.noNewWork.stop_requested(); ++index) {
        const Stage stage = stages_[index];
        if (stages_.size() > 1)
            news.stage(static_cast<int>(index), stages_);
        const ParallelStart started = runInParallel(
            static_cast<std::size_t>(stage.count), parallel_, std::chrono::microseconds(0),
            stop.noNewWork, [&](std::size_t k) {
                // The worker's index counts within the stage: with stages of 2 and 3 converters, k
                // = 1 in the second is row 2 + 1 = 3.
                updateOne(static_cast<std::size_t>(stage.first) + k, stop, settings, news);
            });
        // Stages follow one another, so the largest number of threads is told, not the sum: 2 and
        // then 4 started gives 4.
        threads.asked = std::max(threads.asked, started.asked);
        threads.started = std::max(threads.started, started.started);
        int failures = 0;
        for (int i = stage.first; i < stage.first + stage.count; ++i) {
            const ConverterOutcome& outcome = outcomes_[static_cast<std::size_t>(i)];
            // Rows a stop kept from starting are no failures: of 5 rows with 3 at their goal, 1
            // failed and 1 NotStarted, this counts 1.
            failures += outcome.state != PlantState::NotStarted && !reachedGoal(outcome);
        }
        // The assignment is meant: stageStop_ keeps the reason for endOf, and stays empty while
        // the rollout may go on.
        if ((stageStop_ =
                 stopAfterStage(stages_, static_cast<int>(index), failures, settings.maxFailures)))
            break;
    }
    news.threads(threads);
    const WorkEnd end = endOf(stop);
    news.end(end);
    return end;
}

// Runs on a worker thread. The locals shared by the two callbacks are not locked, so
// updateConverter and the restore must call them one at a time.
void RolloutWork::updateOne(std::size_t i, const StopTokens& stop, const RolloutSettings& settings,
                            PlantNews& news) {
    // Through const: a non-const QList access detaches (copies) the list the other workers are
    // reading.
    const PlantTarget& target = std::as_const(targets_)[static_cast<qsizetype>(i)];
    ++tally_.running;
    RowNews started(i, target.address);
    started.percent = 0;
    news.row(started);
    news.progress(tally_);
    // A row counts as waiting from a busy answer (or none) until its next step or end.
    std::atomic<int>* waits = nullptr;
    // The exchange clears the pointer, so a second call does nothing and a counter goes down once
    // for each time it went up.
    const auto settle = [&] {
        if (waits)
            --*std::exchange(waits, nullptr);
    };
    // No real percentage is -1, so even a first report of 0 with an empty line is passed on.
    int lastPercent = -1;
    QString lastStep;
    const StepReport step = [&](const QString& line, int percent) {
        // Before the repeat check, since a repeated step also shows that the converter no longer
        // keeps the row waiting.
        settle();
        if (percent == lastPercent && line == lastStep)
            return;
        lastPercent = percent;
        lastStep = line;
        RowNews going(i, target.address);
        going.percent = percent;
        going.step = line;
        news.row(going);
    };
    ConverterOutcome outcome =
        updateConverter(target.projectDir, target.image, target.address, settings, stop.stopRunning,
                        step, [&](const updater::BusyWait& wait) {
                            // Leaves the former counter first: three busy answers in a row count
                            // as 1 waiting, and a busy answer followed by silence moves the row
                            // from waiting to silent.
                            settle();
                            ++*(waits = wait.silent ? &tally_.silent : &tally_.waiting);
                            news.progress(tally_);
                        });
    // An update can end while still waiting, with no further step to take the row off its counter.
    settle();
    // Whether new work is stopped is read once, as the update ends. The name is the last part of
    // projectDir, which would be empty if the path ended in a slash.
    outcome = restoreAfterFailure(std::move(outcome), QFileInfo(target.projectDir).fileName(),
                                  target.address, settings, stop.noNewWork.stop_requested(),
                                  stop.stopRunning, step);
    outcomes_[i] = outcome;
    --tally_.running;
    ++tally_.done;
    // Narrower than the failures run counts for a stage, which take in every started row short of
    // its goal.
    tally_.failed += outcome.state == PlantState::Failed;
    RowNews ended(i, target.address);
    ended.outcome = outcome;
    news.row(ended);
    news.progress(tally_);
}

WorkEnd RolloutWork::endOf(const StopTokens& stop) const {
    WorkEnd end;
    end.stopped = stop.noNewWork.stop_requested();
    end.notDone = counts()[PlantState::NotStarted];
    // A stop after the last stage leaves no row unstarted, so there is nothing to explain.
    if (stageStop_ && end.notDone > 0) {
        // Without its full stop: the drivers end the line.
        end.notDoneWhy = stageStopText(*stageStop_, *settings_.texts);
        if (end.notDoneWhy.endsWith(u'.'))
            end.notDoneWhy.chop(1);
    }
    return end;
}

// Reads the outcomes without a lock, so it is for when no worker is running.
StateCounts RolloutWork::counts() const {
    StateCounts counts;
    for (const ConverterOutcome& outcome : outcomes_)
        counts.add(outcome.state);
    return counts;
}

// True for a plan without targets.
bool RolloutWork::allReachedGoal() const {
    return std::all_of(outcomes_.begin(), outcomes_.end(), reachedGoal);
}

QSet<int> RolloutWork::linesLeft() const {
    QSet<int> left;
    for (std::size_t i = 0; i < outcomes_.size(); ++i)
        if (!reachedGoal(outcomes_[i]))
            left.insert(targets_[static_cast<qsizetype>(i)].line);
    return left;
}

} // namespace velmarix::fleet
