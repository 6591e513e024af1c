// rollout: many converters updated as update does, several at a time.

#include "cli/BusyTries.h"
#include "cli/CliContext.h"
#include "cli/ParallelReport.h"
#include "cli/PlantArguments.h"
#include "cli/PlantStates.h"
#include "cli/ProgressLine.h"
#include "cli/RolloutGuards.h"
#include "cli/UpdateChoices.h"
#include "cli/commands/RolloutUndo.h"
#include "devicelink/UpdaterCall.h"
#include "fleet/PlantPlan.h"
#include "fleet/PlantSummary.h"
#include "fleet/RolloutWork.h"
#include "localisation/LangStrings.h"
#include "localisation/TextIds.h"
#include "platform/StopSignals.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QSet>

#include <algorithm>
#include <optional>

namespace velmarix::cli {

namespace {

// Updates the converters of a plant file, several at a time, or hands over to runRolloutUndo with
// --undo. runRollout checks options and the whole plan first, prepares the firmware, and then
// either lets dryRunOf show what would happen or takes the lock and runs fleet::RolloutWork. While
// the work runs, its threads report finished rows to RolloutNews, which prints them around the
// live progress line. Outcomes are matched to plan rows by index throughout. Rows go to stdout,
// progress and notices to stderr, so the JSON output can be read by another program.
constexpr int kMaxParallel = 64;

// The range and the default in this text are written by hand, while the values used are
// kMaxParallel and fleet::UpdateParallel. A change to either must be repeated here.
const QCommandLineOption parallel(QStringLiteral("parallel"),
                                  QStringLiteral("converters updated at once (1-64, default 8)"),
                                  QStringLiteral("N"), QString::number(fleet::UpdateParallel));
const QCommandLineOption changed(QStringLiteral("changed"),
                                 QStringLiteral("read each converter first; skip those in step"));
const QCommandLineOption dryRun(
    QStringLiteral("dry-run"),
    QStringLiteral("check every row, send nothing; with --changed, read each converter (read "
                   "only) and say which would be updated and why"));
const QCommandLineOption json(QStringLiteral("json"),
                              QStringLiteral("print one JSON object per converter"));
// The rows are copied out of the plan file, so the result has the same form and can be given to
// rollout again, or to --undo as LEFT.csv.
const QCommandLineOption remaining(
    QStringLiteral("remaining"),
    QStringLiteral("write the rows not updated (failed, not started, not verified) to FILE, a "
                   "plan that rollout FILE resumes"),
    QStringLiteral("FILE"));

const QCommandLineOption undo(
    QStringLiteral("undo"),
    QStringLiteral("put back every converter rollout ID changed, as the history says it was "
                   "before (rollout --undo ID [LEFT.csv]: only the converters LEFT.csv names)"),
    QStringLiteral("ID"));

using Outcome = fleet::ConverterOutcome;
using fleet::PlantTarget;
using fleet::reachedGoal;

// The retries key is there only when a converter was asked again, so a reader must take a missing
// key as 0.
QJsonObject outcomeJson(const PlantTarget& target, const Outcome& outcome) {
    QJsonObject row = fleet::rowJson(target, outcome.state, outcome.reason);
    if (outcome.retries.total() > 0)
        row.insert(QStringLiteral("retries"), outcome.retries.total());
    addRestore(row, outcome);
    return row;
}

// Retries are not part of the text line; the text summary gives the number of converters that
// needed them.
QString outcomeLine(const PlantTarget& target, const Outcome& outcome) {
    return fleet::rowLine(target, outcome.state, outcome.reason);
}

// The states the JSON summary of a real run counts. WouldUpdate is not among them, since only a
// dry run yields it, and dryRunOf passes its own list.
const QList<PlantState> kRolloutStates{PlantState::Updated, PlantState::InStep,
                                       PlantState::WrittenNotVerified, PlantState::Failed,
                                       PlantState::NotStarted};

// Each converter's line as it ends, with the live line aside.
class RolloutNews : public ThreadsReport {
public:
    // told_ gets its full size here, one element per target, and never grows. Threads can then
    // each write their own element without the storage moving under them.
    RolloutNews(CliContext& context, const fleet::RolloutWork& work, ProgressLine& progress,
                bool json)
        : ThreadsReport(context), work_(work), progress_(progress), json_(json),
          told_(static_cast<std::size_t>(work.targets().size()), 0) {}
    // Called from the threads of the work while it runs. News without an outcome leaves the row
    // untold, so the JSON loop after the run still prints it.
    void row(const fleet::RowNews& news) override {
        if (!news.outcome)
            return;
        told_[news.index] = 1; // each row's news comes from one thread, once
        // The index in the news is the row's place in the plan, the same one that outcomes() and
        // told_ use.
        const PlantTarget& target = work_.targets()[static_cast<qsizetype>(news.index)];
        // Printing goes through aside so that a row does not land in the middle of the live line.
        progress_.aside([&] {
            if (json_)
                printJsonLine(context_.out, outcomeJson(target, *news.outcome));
            else
                context_.out << outcomeLine(target, *news.outcome) << Qt::endl;
        });
    }
    // Stage notices go to stderr, unlike the rows, which keeps them out of the JSON on stdout.
    void stage(int index, const QList<Stage>& stages) override {
        progress_.aside([&] {
            context_.err << stageStartText(index, stages, context_.state.Lang_Strings) << Qt::endl;
        });
    }

    // Whether row `index` was printed as it ended (read once the work is over).
    bool told(std::size_t index) const { return told_[index]; }

private:
    // work_ and progress_ are references, so both must outlive this object; runRollout declares it
    // after them for that reason.
    const fleet::RolloutWork& work_;
    ProgressLine& progress_;
    bool json_;
    std::vector<char> told_; // not vector<bool>: its bits share words across threads
};

// A dry run sends nothing: every row would be updated, or, with --changed, each converter is
// read (read only) and the rows list which would be updated and why.
ExitCode dryRunOf(CliContext& context, const QCommandLineParser& parser, fleet::RolloutWork& work,
                  const QString& firmwareSkipped) {
    // Made before the work starts, because with --changed a dry run reads converters and can take
    // long enough to be interrupted.
    const platform::StopSignals interrupt;
    ThreadsReport news(context);
    // The first token keeps new rows from starting, the second ends running ones. withSignal then
    // adds the signal that came, if there was one.
    const fleet::WorkEnd end =
        withSignal(work.dryRun({interrupt.noNewWork(), interrupt.stopRunning()}, news), interrupt);
    // Called once the work has returned and before the rows are printed, as runRollout does after
    // its own run.
    news.report();
    const StateCounts counts = work.counts();
    const std::vector<Outcome>& outcomes = work.outcomes();
    // Rows are printed here after all the work and in the order of the plan, whereas a real
    // rollout prints each one as it ends.
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        const PlantTarget& target = work.targets()[static_cast<qsizetype>(i)];
        if (parser.isSet(json))
            printJsonLine(context.out, outcomeJson(target, outcomes[i]));
        else
            context.out << outcomeLine(target, outcomes[i]) << "\n";
    }
    // With 5 rows to update, 3 in step and 1 failed, the text reads "5 would be updated, 3 in
    // step, 1 cannot build their image; nothing was sent". Rows never looked at are counted in the
    // JSON summary, and for the text in the closing message below.
    if (parser.isSet(json))
        printJsonLine(context.out, fleet::summaryJson(counts,
                                                      {PlantState::WouldUpdate, PlantState::InStep,
                                                       PlantState::Failed, PlantState::NotStarted},
                                                      end));
    else
        context.out << counts[PlantState::WouldUpdate] << " would be updated, "
                    << counts[PlantState::InStep] << " in step"
                    << (counts[PlantState::Failed] ? QStringLiteral(", %1 cannot build their image")
                                                         .arg(counts[PlantState::Failed])
                                                   : QString())
                    << (firmwareSkipped.isEmpty() ? QString()
                                                  : QStringLiteral("; ") + firmwareSkipped)
                    << "; nothing was sent\n";
    // Rows that would be updated are no failure: only a failed one turns the code passed on from
    // Success to Refused.
    return finishPlantWork(context, end,
                           QStringLiteral("%1 of %2 converters were not looked at")
                               .arg(end.notDone)
                               .arg(outcomes.size()),
                           counts[PlantState::Failed] == 0 ? ExitCode::Success : ExitCode::Refused);
}

// The order matters: options, then the plan, then echo, guards and firmware, and only then the
// lock and the run. Each step can end the command, and up to work.run no update has been started.
// A dry run turns off after the firmware is prepared, so it meets the same plan, guard and
// firmware checks as a real run.
ExitCode runRollout(CliContext& context, const QCommandLineParser& parser) {
    const LangStrings& texts = context.state.Lang_Strings;
    // The worker count and both kinds of retry are read before the branch to --undo, because an
    // undo uses them as well.
    const Result<int> workers = parallelFrom(parser, parallel, kMaxParallel);
    if (!workers.ok())
        return context.usage(workers.error());
    const Result<updater::BusyRetry> busyRetry = busyRetryFrom(parser);
    if (!busyRetry.ok())
        return context.usage(busyRetry.error());
    const Result<updater::AwayRetry> awayRetry = awayRetryFrom(parser);
    if (!awayRetry.ok())
        return context.usage(awayRetry.error());
    // Refused instead of ignored: the undo branch below would drop both options, and someone who
    // asked for a dry run would get real writes.
    if (parser.isSet(undo) && (parser.isSet(dryRun) || parser.isSet(changed)))
        return context.usage(QStringLiteral("--undo puts back what the history says; it takes "
                                            "no --dry-run or --changed"));
    // value(0) gives an empty string when no LEFT.csv was named, where at(0) or front() would need
    // an argument to be there. This branch also comes before the test for a missing plan file,
    // which an undo does not need.
    if (parser.isSet(undo))
        return runRolloutUndo(context,
                              {parser.value(undo), workers.value(), busyRetry.value(),
                               awayRetry.value(), parser.isSet(json), parser.value(remaining),
                               parser.positionalArguments().value(0)});
    if (parser.positionalArguments().isEmpty())
        return context.usage(QStringLiteral("rollout takes a plan file, FILE.csv, or --undo ID"));
    // Every row is checked before anything is sent.
    const fleet::PlantPlan plan =
        fleet::planFromFile(parser.positionalArguments().front(), context.state.Dir_Projects, texts,
                            true, planCheckOptionsFrom(parser, context.state.Dir_Data));
    // One refused row stops the whole rollout, so a plan is never carried out in part because of a
    // bad row. With --json the refusals are printed as JSON in addition to the text.
    if (printRefusals(context, plan)) {
        printPlanEnd(context, plan, texts.text(text::NothingSent));
        if (parser.isSet(json))
            printRefusalsJson(context, plan);
        return ExitCode::Refused;
    }
    // A dry run skips the echo check, so a plan can be checked on a workstation where a rollout
    // itself would be refused.
    if (!parser.isSet(dryRun)) {
        if (const std::optional<ExitCode> stop = refuseWithoutEcho(context))
            return *stop;
    }
    // Everything must be in settings before RolloutWork is made from it below.
    fleet::RolloutSettings settings;
    settings.options = updateChoicesFrom(parser);
    settings.changedOnly = parser.isSet(changed);
    settings.firmwarePath = masterFirmwarePath(context.state.Dir_Master);
    // A pointer to the texts held by context.state, which outlives the work.
    settings.texts = &texts;
    settings.busy = busyRetry.value();
    settings.away = awayRetry.value();
    // Needs the number of rows, so it can only run once the plan has passed. It is handed settings
    // before the work is made, so that the guards chosen there apply to the run.
    if (const Status guards = rolloutGuardsFrom(parser, int(plan.targets.size()), texts, settings);
        !guards.ok())
        return context.usage(messageOf(guards, texts));
    fleet::RolloutWork work(plan.targets, settings, workers.value());
    // Done once for all converters, and ahead of the dry run and the lock, so firmware that cannot
    // be used stops either kind of run early.
    const fleet::RolloutFirmware firmware = work.prepare();
    // A missing firmware file is not an error by itself: with an ok status the rollout goes on,
    // and this text goes into the summary so that the omission is seen.
    const QString firmwareSkipped =
        firmware.skipped.isEmpty()
            ? QString()
            : QStringLiteral("firmware skipped: there is no %1").arg(firmware.skipped);
    if (!firmware.status.ok()) {
        context.err << messageOf(firmware.status, texts)
                    << (firmwareSkipped.isEmpty()
                            ? QString()
                            : QStringLiteral(" (") + firmwareSkipped + QStringLiteral(")"))
                    << Qt::endl;
        return ExitCode::Refused;
    }
    // Leaves before begin, so a dry run takes no lock.
    if (parser.isSet(dryRun))
        return dryRunOf(context, parser, work, firmwareSkipped);
    // The lock lives as long as this variable, which is until runRollout returns, and so covers
    // the summary and the writing of the remaining rows as well. Moving it into a smaller scope
    // would release it while converters are still being updated.
    const Result<std::unique_ptr<QLockFile>> oneAtATime =
        work.begin(context.state.Dir_Data, QStringLiteral("velmarix-cli"), texts);
    if (!oneAtATime.ok()) {
        context.err << oneAtATime.error() << Qt::endl;
        return ExitCode::Refused;
    }

    // On a terminal, a live line on stderr: done of all, failed, running (and of those, how
    // many wait to ask a busy converter again), the time and an estimate; the rows themselves
    // go to stdout as each converter ends.
    const fleet::Tally& tally = work.tally();
    // The counters are read anew for each drawing while the threads change them. The waiting parts
    // show only when they are above zero: with 2 failed, 8 running and 1 waiting for a busy
    // converter, the text is "2 failed, 8 running, 1 waiting for a busy converter".
    ProgressLine progress([&]() -> ProgressLine::Progress {
        return {
            tally.done, tally.total,
            QStringLiteral("%1 failed, %2 running")
                    .arg(tally.failed.load())
                    .arg(tally.running.load()) +
                (tally.waiting > 0
                     ? QStringLiteral(", %1 waiting for a busy converter").arg(tally.waiting.load())
                     : QString()) +
                (tally.silent > 0
                     ? QStringLiteral(", %1 waiting for a converter that does not answer")
                           .arg(tally.silent.load())
                     : QString())};
    });
    // The callback uses progress and tally, so this object must be declared after them and is
    // destroyed before them. The first stage only keeps new rows from starting; the next one ends
    // the running updates.
    const platform::StopSignals interrupt([&](platform::StopSignals::Stage stage) {
        progress.aside([&] {
            context.err << (stage == platform::StopSignals::Stage::NoNewWork
                                ? QStringLiteral("Starting no more; finishing %1 running updates "
                                                 "(Ctrl-C again stops them).")
                                      .arg(tally.running.load())
                                : QStringLiteral("Stopping the running updates."))
                        << Qt::endl;
        });
    });
    // Declared after work and progress, which it refers to, and kept until the end because told()
    // is asked after the run.
    RolloutNews news(context, work, progress, parser.isSet(json));
    // Returns once the work is over, so the outcomes, the counts and told() can be read below
    // without the threads still writing them.
    const fleet::WorkEnd end =
        withSignal(work.run({interrupt.noNewWork(), interrupt.stopRunning()}, news), interrupt);
    news.report();

    const StateCounts counts = work.counts();
    const std::vector<Outcome>& outcomes = work.outcomes();
    // Converters asked again, busy or not answering.
    const int retried = static_cast<int>(std::count_if(
        outcomes.begin(), outcomes.end(), [](const Outcome& o) { return o.retries.total() > 0; }));
    if (parser.isSet(json)) {
        // Every row of the plan is reported once: those never started too.
        for (std::size_t i = 0; i < outcomes.size(); ++i)
            if (!news.told(i))
                printJsonLine(context.out,
                              outcomeJson(plan.targets[static_cast<qsizetype>(i)], outcomes[i]));
        // Printed after the rows, so the summary is the last JSON object of a run.
        QJsonObject summary = fleet::summaryJson(counts, kRolloutStates, end);
        summary.insert("retried", retried);
        // The stage and restore keys appear only when they have something to say, so a reader must
        // not expect them in each summary.
        if (const QJsonObject stage = stageJson(work); !stage.isEmpty())
            summary.insert("stage", stage);
        if (work.settings().restoreOnFailure)
            summary.insert("restore", restoreCounts(outcomes));
        // "skipped" wins over the other two, since the option stays set when the firmware file is
        // missing. "sent" repeats the choice made for the run and is no count of converters that
        // received it.
        summary.insert("firmware",
                       firmwareSkipped.isEmpty()
                           ? QJsonValue(work.settings().options.firmware ? "sent" : "not asked")
                           : QJsonValue("skipped"));
        printJsonLine(context.out, summary);
    } else {
        // The first three counts are always printed, the others only when above zero. Ten rows
        // with 7 updated, 1 in step, 1 failed and 1 not started begin "7 updated, 1 in step, 1
        // failed, 1 not started".
        context.out << counts[PlantState::Updated] << " updated, " << counts[PlantState::InStep]
                    << " in step, " << counts[PlantState::Failed] << " failed"
                    << (counts[PlantState::WrittenNotVerified]
                            ? QStringLiteral(", %1 written, not verified")
                                  .arg(counts[PlantState::WrittenNotVerified])
                            : QString())
                    << (end.notDone ? QStringLiteral(", %1 not started").arg(end.notDone)
                                    : QString())
                    << (retried ? QStringLiteral("; %1 needed retries").arg(retried) : QString())
                    << restoreCountsText(outcomes)
                    << (firmwareSkipped.isEmpty() ? QString()
                                                  : QStringLiteral("; ") + firmwareSkipped)
                    << "\n";
        // Rows short of their goal are named again under the totals, because their own lines may
        // have scrolled far up among the successful ones. Rows that were never started are named
        // here too.
        for (std::size_t i = 0; i < outcomes.size(); ++i)
            if (!reachedGoal(outcomes[i]))
                context.out << "  " << plan.targets[static_cast<qsizetype>(i)].name << "  "
                            << stateText(outcomes[i].state, outcomes[i].reason) << "\n";
        if (work.stageStop())
            context.out << stageStopText(*work.stageStop(), texts) << "\n";
    }
    // Told after the line on how the rollout ended, which a failed write must not hide.
    std::optional<QString> remainingNotWritten;
    // Written after an interrupted run too, which is when the file is needed to resume.
    if (parser.isSet(remaining)) {
        // These are line numbers of the plan file, by which writePlanRows picks the rows to copy.
        // An empty set is handled the same way, and the message then says 0 rows.
        const QSet<int> left = work.linesLeft();
        const Status written = fleet::writePlanRows(parser.positionalArguments().front(),
                                                    parser.value(remaining), left);
        // The message goes to stderr, so it does not follow the summary into the JSON on stdout.
        if (written.ok())
            context.err << QStringLiteral("%1 rows left in %2.")
                               .arg(left.size())
                               .arg(parser.value(remaining))
                        << Qt::endl;
        else
            remainingNotWritten = QStringLiteral("Cannot write %1: %2")
                                      .arg(parser.value(remaining), messageOf(written, texts));
    }
    // Success needs both: all rows at their goal and, if --remaining was given, its file written.
    // If all 10 converters are updated but the file cannot be written, Refused is passed on.
    const ExitCode code = finishPlantWork(
        context, end,
        QStringLiteral("%1 of %2 converters were not started")
            .arg(end.notDone)
            .arg(outcomes.size()),
        !remainingNotWritten && work.allReachedGoal() ? ExitCode::Success : ExitCode::Refused);
    if (remainingNotWritten)
        context.err << *remainingNotWritten << Qt::endl;
    return code;
}

} // namespace

// The plan file is optional here (0 to 1) because --undo can do without one; runRollout itself
// refuses a call that has neither. The guard and update options are joined to this file's own,
// since rolloutGuardsFrom and updateChoicesFrom read them from the same parser.
Command rolloutCommand() {
    return {QStringLiteral("rollout"),
            QStringLiteral("FILE.csv [--parallel N] [--busy-tries N] [--retries N] [--changed] "
                           "[--remaining LEFT.csv] [--dry-run] [--json] [--allow-same-names] "
                           "[--gsd-changed] [--stages LIST [--max-failures N]] "
                           "[--restore-on-failure] [--no-...] | --undo ID [LEFT.csv]"),
            QStringLiteral("update many converters from a plant file"),
            QStringLiteral(
                "Updates the converter of each configuration FILE.csv names (column name;\n"
                "column address for where it answers now, else its configured IP) as update\n"
                "does: the image built, a ping, the transfers and the read-back compares. Every\n"
                "row is checked first (an unknown configuration, a name or address given twice,\n"
                "no ParGen.xml, values that read as defaults or that the dialog refuses), then\n"
                "the whole plan, every problem at once: an IP given twice, one station name\n"
                "twice in a subnet (--allow-same-names lets it pass), one PROFIBUS address\n"
                "twice on a segment (column segment), a gateway outside its subnet, byte\n"
                "counts other than the last GSD file's (--gsd-changed: the PLC was engineered\n"
                "anew). One problem and nothing is sent; the image sent is the one checked. N\n"
                "at a time;\n"
                "one failure stops no other. The firmware is read once for all. A converter that\n"
                "answers busy (it serves another transfer) is asked again, --busy-tries times in\n"
                "all, with growing waits; still busy, it fails naming the tries. One that does\n"
                "not answer at all (restarting) is asked --retries times more. --changed reads\n"
                "each converter first (what would be sent: the image, the firmware) and skips\n"
                "those in step; --remaining writes the rows not updated as a plan that resumes\n"
                "the rest. --stages 1,10%,100% updates the first converter, then up to 10%,\n"
                "then the rest, each stage only once the one before ended with at most\n"
                "--max-failures failures (default 0); --restore-on-failure puts back on a\n"
                "converter whose write or read-back failed the image the history recorded it\n"
                "held before, read back and compared. Ctrl-C starts nothing new and lets what\n"
                "runs end (a second Ctrl-C, SIGTERM or SIGHUP stops it); the summary says what "
                "each converter holds (one\n"
                "written but stopped before its read-back: written, not verified). Exit code 0\n"
                "when all succeeded, 130 after Ctrl-C (128 + the signal), 1 otherwise.\n"
                "--undo ID puts back every converter rollout ID changed (its id as history\n"
                "shows it) as the history says it was before, in parallel and recorded; one\n"
                "whose image before is unknown is named and left as it is. LEFT.csv, written by\n"
                "--remaining, takes only the converters it names."),
            {{QStringLiteral("FILE.csv"), QStringLiteral("the plant file (with --undo: LEFT.csv)"),
              QStringLiteral("FILE.csv")}},
            0,
            1,
            QList<QCommandLineOption>{parallel, busyTriesOption(), retriesOption(), changed, dryRun,
                                      json, remaining, undo, allowSameNamesOption(),
                                      gsdChangedOption()} +
                rolloutGuardOptions() + updateChoiceOptions(),
            runRollout};
}

} // namespace velmarix::cli
