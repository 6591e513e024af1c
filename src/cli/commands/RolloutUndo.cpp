// rollout --undo: a rollout's changes put back, converter by converter, as the history says.

#include "cli/commands/RolloutUndo.h"

#include "batch/CsvReader.h"
#include "batch/CsvWriter.h"
#include "cli/CliContext.h"
#include "cli/ParallelReport.h"
#include "cli/PlantArguments.h"
#include "cli/PlantStates.h"
#include "cli/ProgressLine.h"
#include "common/AtomicFile.h"
#include "common/Ipv4Text.h"
#include "fleet/Journal.h"
#include "fleet/PlantSummary.h"
#include "fleet/RestoreWork.h"
#include "localisation/LangStrings.h"
#include "platform/StopSignals.h"

#include <QJsonObject>
#include <QSet>

namespace velmarix::cli {

namespace {

// These states go to summaryJson for the closing JSON object. The text summary in runRolloutUndo
// spells out the same five by hand, so a change here needs one there too.
const QList<PlantState> kUndoStates{PlantState::Updated, PlantState::WrittenNotVerified,
                                    PlantState::Failed, PlantState::Refused,
                                    PlantState::NotStarted};

// Builds the row for an outcome that UndoNews::row reports during the run, and for a converter
// still NotStarted after it. The "restores" value is the id of the recorded change being undone,
// not of this undo.
QJsonObject undoJson(const fleet::RestorePlan& plan, const fleet::ConverterOutcome& outcome) {
    QJsonObject row{{QStringLiteral("address"), dottedText(plan.address)},
                    {QStringLiteral("configuration"), plan.configuration()},
                    {QStringLiteral("restores"), plan.change.id()},
                    {QStringLiteral("state"), stateId(outcome.state)}};
    // Optional keys are left out rather than written empty, so a reader must test for their
    // presence. The exception is firmware_sha256, which is null inside "sends" when the plan has
    // an image but no firmware.
    if (!outcome.reason.isEmpty())
        row.insert(QStringLiteral("reason"), outcome.reason);
    // What is sent, as history's "sends" names it; none for a converter left as it is.
    if (plan.canPutBack())
        row.insert(QStringLiteral("sends"),
                   QJsonObject{
                       {QStringLiteral("image_sha256"), QString::fromLatin1(sha256Hex(plan.image))},
                       {QStringLiteral("firmware_sha256"),
                        plan.firmware ? QJsonValue(QString::fromLatin1(sha256Hex(*plan.firmware)))
                                      : QJsonValue(QJsonValue::Null)}});
    if (outcome.retries.total() > 0)
        row.insert(QStringLiteral("retries"), outcome.retries.total());
    return row;
}

// All four texts go into one arg() call, which fills the markers in a single pass. Chained calls
// would take a "%2" inside a configuration name or reason for a marker.
QString undoLine(const fleet::RestorePlan& plan, const fleet::ConverterOutcome& outcome) {
    return QStringLiteral("%1  %2  %3%4")
        .arg(dottedText(plan.address), plan.configuration(),
             stateText(outcome.state, outcome.reason),
             plan.canPutBack() ? QStringLiteral("  (%1)").arg(plan.what()) : QString());
}

// Prints each converter's result while the run goes on, in the order the outcomes arrive. It keeps
// references to the work and the progress line, so both must be declared before it and outlive it.
class UndoNews : public ThreadsReport {
public:
    UndoNews(CliContext& context, const fleet::RestoreWork& work, ProgressLine& progress, bool json)
        : ThreadsReport(context), work_(work), progress_(progress), json_(json) {}
    void row(const fleet::RowNews& news) override {
        // News that carries no outcome yet prints nothing, so a row stands for a result and not
        // for a step on the way.
        if (!news.outcome)
            return;
        // The news carries only an index into the work's plans. The plans must therefore keep
        // their order once the work is built; the NotStarted loop in runRolloutUndo pairs plans
        // with outcomes the same way.
        const fleet::RestorePlan& plan = work_.plans()[static_cast<qsizetype>(news.index)];
        // Rows and the Ctrl-C messages both print through aside(), which keeps them from running
        // into the live progress line.
        progress_.aside([&] {
            if (json_)
                printJsonLine(context_.out, undoJson(plan, *news.outcome));
            else
                context_.out << undoLine(plan, *news.outcome) << Qt::endl;
        });
    }

private:
    const fleet::RestoreWork& work_;
    ProgressLine& progress_;
    bool json_;
};

// The converters a --remaining file names (its address column).
Result<QSet<QString>> addressesOf(const QString& path) {
    const Result<QList<CsvRecord>> records = readCsvFile(path, MaxCsvFileBytes);
    if (!records.ok())
        return records.status();
    QSet<QString> addresses;
    // A file without records is no error: it names no converter, and runRolloutUndo then drops
    // every plan.
    if (records->isEmpty())
        return addresses;
    // The column is found by its header, so its position and the other columns don't matter. A
    // file from writeLeft fits, and so does a list made by hand with this one column.
    const qsizetype column = records->front().fields.indexOf(QStringLiteral("address"));
    if (column < 0)
        return Status::failure(QStringLiteral("%1 has no address column").arg(path));
    // Record 0 is the header. On a row too short for the column, value() gives an empty text
    // instead of reading past the end.
    for (qsizetype i = 1; i < records->size(); ++i) {
        const std::optional<std::uint32_t> address =
            dottedDecimalAddress(records->at(i).fields.value(column));
        // One bad row fails the whole file, so a typing error cannot quietly leave a converter out
        // of the undo.
        if (!address)
            return Status::failure(QStringLiteral("line %1 of %2 names no IPv4 address")
                                       .arg(records->at(i).line)
                                       .arg(path));
        // The address is turned back into text by dottedText, the same function runRolloutUndo
        // applies to plan.address, so the two compare equal. Repeated addresses collapse in the
        // set.
        addresses.insert(dottedText(*address));
    }
    return addresses;
}

// Writes the list that --only reads back: addressesOf needs the "address" heading, while the other
// two columns are for people. An empty list still gives a file with its header row.
Status writeLeft(const QString& path, const QList<fleet::RestorePlan>& left) {
    QString text = csvRecordText(
        {QStringLiteral("address"), QStringLiteral("configuration"), QStringLiteral("restores")});
    for (const fleet::RestorePlan& plan : left)
        text += csvRecordText({dottedText(plan.address), spreadsheetSafe(plan.configuration()),
                               QString::number(plan.change.id())});
    return writeFileAtomically(path, text.toUtf8());
}

} // namespace

// Plans from the history, narrows the plans, takes the lock, runs the restores and then reports.
// What can be refused beforehand is refused before work.begin, so a wrong argument starts nothing.
ExitCode runRolloutUndo(CliContext& context, const UndoArguments& arguments) {
    const LangStrings& texts = context.state.Lang_Strings;
    const QString historyDir = fleet::historyFolder(context.state.Dir_Data);
    const Result<QList<fleet::RestorePlan>> planned =
        fleet::planUndo(historyDir, arguments.runId, texts);
    if (!planned.ok())
        return context.refuse(messageOf(planned.status(), texts));
    QList<fleet::RestorePlan> plans = planned.value();
    // The file can only narrow the undo. With plans for converters A, B and C and a file naming B
    // and D, just B is put back; D is passed over without a message because the run has no change
    // for it.
    if (!arguments.only.isEmpty()) {
        const Result<QSet<QString>> only = addressesOf(arguments.only);
        if (!only.ok())
            return context.refuse(messageOf(only.status(), texts));
        plans.removeIf([&](const fleet::RestorePlan& plan) {
            return !only->contains(dottedText(plan.address));
        });
    }
    if (const std::optional<ExitCode> stop = refuseWithoutEcho(context))
        return *stop;
    fleet::RolloutSettings settings;
    // The settings hold a pointer to the texts, not a copy. They belong to context.state, which
    // outlives the work.
    settings.texts = &texts;
    settings.busy = arguments.busy;
    settings.away = arguments.away;
    fleet::RestoreWork work(plans, settings, arguments.parallel);
    // The lock must stay in this variable until the function returns, since QLockFile unlocks when
    // destroyed. Dropping it early would let another run start while restores are under way.
    const Result<std::unique_ptr<QLockFile>> oneAtATime =
        work.begin(context.state.Dir_Data, QStringLiteral("velmarix-cli"), texts);
    if (!oneAtATime.ok()) {
        context.err << oneAtATime.error() << Qt::endl;
        return ExitCode::Refused;
    }

    const fleet::Tally& tally = work.tally();
    // The callback reads the live tally inside work, so work must be declared first and destroyed
    // last.
    ProgressLine progress([&]() -> ProgressLine::Progress {
        return {tally.done, tally.total,
                QStringLiteral("%1 failed, %2 running")
                    .arg(tally.failed.load())
                    .arg(tally.running.load())};
    });
    // The first signal stops new restores and lets the running ones finish; the next stops those
    // too. The messages go to stderr, which keeps --json output clean of them.
    const platform::StopSignals interrupt([&](platform::StopSignals::Stage stage) {
        progress.aside([&] {
            context.err << (stage == platform::StopSignals::Stage::NoNewWork
                                ? QStringLiteral("Starting no more; finishing %1 running restores "
                                                 "(Ctrl-C again stops them).")
                                      .arg(tally.running.load())
                                : QStringLiteral("Stopping the running restores."))
                        << Qt::endl;
        });
    });
    UndoNews news(context, work, progress, arguments.json);
    const fleet::WorkEnd end =
        withSignal(work.run({interrupt.noNewWork(), interrupt.stopRunning()}, news), interrupt);
    news.report();

    const StateCounts counts = work.counts();
    const std::vector<fleet::ConverterOutcome>& outcomes = work.outcomes();
    // Converters that finished already have their rows from UndoNews. Those never started get
    // theirs here, so with 10 plans and 4 not started, these 4 rows come last before the summary.
    if (arguments.json) {
        for (std::size_t i = 0; i < outcomes.size(); ++i)
            if (outcomes[i].state == PlantState::NotStarted)
                printJsonLine(context.out,
                              undoJson(work.plans()[static_cast<qsizetype>(i)], outcomes[i]));
        // "undoes" is the run being put back and "rollout" the id this undo runs under. The second
        // is read from work.settings(), because the local settings never get a run id here.
        QJsonObject summary = fleet::summaryJson(counts, kUndoStates, end);
        summary.insert(QStringLiteral("undoes"), arguments.runId);
        summary.insert(QStringLiteral("rollout"), work.settings().runId);
        printJsonLine(context.out, summary);
    } else {
        // The first two counts are shown even at zero, the others only when they are not. With 5
        // put back and 2 not started the line begins "5 put back, 0 failed, 2 not started".
        context.out << counts[PlantState::Updated] << " put back, " << counts[PlantState::Failed]
                    << " failed"
                    << (counts[PlantState::WrittenNotVerified]
                            ? QStringLiteral(", %1 written, not verified")
                                  .arg(counts[PlantState::WrittenNotVerified])
                            : QString())
                    << (counts[PlantState::Refused]
                            ? QStringLiteral(", %1 left as they are (what they held before is "
                                             "unknown)")
                                  .arg(counts[PlantState::Refused])
                            : QString())
                    << (counts[PlantState::NotStarted]
                            ? QStringLiteral(", %1 not started").arg(counts[PlantState::NotStarted])
                            : QString())
                    << "; undoing rollout " << arguments.runId << " as rollout "
                    << work.settings().runId << "\n";
    }
    // A failed write is kept until finishPlantWork has run: it must change the exit code, and its
    // message should come last.
    std::optional<QString> remainingNotWritten;
    if (!arguments.remaining.isEmpty()) {
        const QList<fleet::RestorePlan> left = work.left();
        const Status written = writeLeft(arguments.remaining, left);
        if (written.ok())
            context.err << QStringLiteral("%1 converters left in %2.")
                               .arg(left.size())
                               .arg(arguments.remaining)
                        << Qt::endl;
        else
            remainingNotWritten = QStringLiteral("Cannot write %1: %2")
                                      .arg(arguments.remaining, messageOf(written, texts));
    }
    // Success is offered only if every converter reached its goal and a requested remaining file
    // was written. The end of the run is passed as well, so that an interrupted one can be told
    // apart.
    const ExitCode code = finishPlantWork(
        context, end,
        QStringLiteral("%1 of %2 converters were not put back")
            .arg(end.notDone)
            .arg(outcomes.size()),
        !remainingNotWritten && work.allReachedGoal() ? ExitCode::Success : ExitCode::Refused);
    if (remainingNotWritten)
        context.err << *remainingNotWritten << Qt::endl;
    return code;
}

} // namespace velmarix::cli
