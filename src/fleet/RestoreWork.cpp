/*
 * Works out from the journal what converters held before a change and puts it back, for one
 * converter or for all that a run changed. Planning only reads: planRestore and planUndo choose
 * the change, and planOf loads its kept image and, where the change sent firmware, the earlier
 * firmware. A plan that cannot be carried out holds a refusal instead of failing the whole list.
 * RestoreWork then runs the plans in parallel through putBack, keeping one outcome for each plan
 * at the same index; the counts, the goal check and the list of what is left are drawn from those.
 */
#include "fleet/RestoreWork.h"

#include "common/Ipv4Text.h"
#include "common/Workstation.h"
#include "fleet/ParallelRun.h"
#include "fleet/RolloutWork.h"
#include "localisation/LangStrings.h"
#include "localisation/TextIds.h"

#include <QHash>
#include <QJsonObject>

#include <algorithm>
#include <utility>

namespace velmarix::fleet {

namespace {

// A missing key or a value that is no string gives an empty text, so the comparisons below simply
// do not match.
QString str(const QJsonObject& object, const char* key) {
    return object.value(QLatin1String(key)).toString();
}

qint64 endId(const ChangeRecord& change) {
    return change.ended ? qint64(change.ended->value(QLatin1String("id")).toDouble()) : 0;
}

// Whether a change's end says nothing went to the converter: it changed nothing.
bool sentNothing(const ChangeRecord& change) {
    // A change with no end entry does not count as having sent nothing: it may have been broken
    // off after a file went, so an undo has to include it.
    return change.ended && !change.ended->value(QLatin1String("image_sha256")).isString() &&
           !change.ended->value(QLatin1String("firmware_sha256")).isString();
}

// The restore of change `at` of one converter's changes (oldest first).
RestorePlan planOf(const QString& historyDir, std::uint32_t address,
                   const QList<ChangeRecord>& changes, qsizetype at, const LangStrings& texts) {
    RestorePlan plan;
    plan.address = address;
    plan.change = changes.at(at);
    const QString dotted = dottedText(address);
    const QJsonObject before = plan.change.started.value(QLatin1String("before")).toObject();
    // Only a "before" that was read has an image to go back to. The refusal tells a converter that
    // held none from one that was not read, and adds the recorded reason if there is one.
    if (str(before, "state") != QLatin1String("read")) {
        const QString why = str(before, "state") == QLatin1String("none")
                                ? QStringLiteral("it held none")
                                : QStringLiteral("not read");
        plan.refusal = texts.text(text::HistoryBeforeUnknown)
                           .arg(dotted)
                           .arg(plan.change.id())
                           .arg(str(before, "reason").isEmpty()
                                    ? why
                                    : QStringLiteral("%1: %2").arg(why, str(before, "reason")));
        return plan;
    }
    Result<QByteArray> image = readKeptImage(historyDir, str(before, "image_sha256").toLatin1());
    if (!image.ok()) {
        plan.refusal = texts.text(text::HistoryKeptRefused).arg(image.error());
        return plan;
    }
    plan.image = image.value();
    // The change sent firmware: the one the converter held before is the last one the history
    // saw reach it.
    const QJsonObject sends = plan.change.started.value(QLatin1String("sends")).toObject();
    // The change left the firmware alone, so the image is the whole plan.
    if (!sends.value(QLatin1String("firmware_sha256")).isString())
        return plan;
    // The search goes back from the change and passes over those that sent no firmware or did not
    // end as Updated. If the change at index 3 is restored, index 2 failed with firmware B, index
    // 1 sent an image alone and index 0 succeeded with firmware A, then A is chosen.
    for (qsizetype i = at - 1; i >= 0; --i) {
        const ChangeRecord& c = changes.at(i);
        const QJsonObject earlier = c.started.value(QLatin1String("sends")).toObject();
        if (c.outcome() != stateId(PlantState::Updated) ||
            !earlier.value(QLatin1String("firmware_sha256")).isString())
            continue;
        // The right firmware is known but its bytes were not kept. The search stops, since an
        // older one would not be what the converter held, and the plan goes on with the image
        // alone.
        if (!earlier.value(QLatin1String("firmware_kept")).toBool())
            break;
        Result<QByteArray> firmware =
            readKeptFirmware(historyDir, str(earlier, "firmware_sha256").toLatin1());
        if (!firmware.ok()) {
            plan.refusal = texts.text(text::HistoryKeptRefused).arg(firmware.error());
            // Firmware that should be there but cannot be read refuses the whole plan, so the
            // image is dropped too.
            plan.image.clear();
            return plan;
        }
        plan.firmware = firmware.value();
        break;
    }
    return plan;
}

} // namespace

QString RestorePlan::configuration() const {
    return str(change.started, "configuration");
}

QString RestorePlan::what() const {
    // The first 12 hex digits of each SHA-256 are shown, enough to recognise an image or firmware
    // in a message.
    return QStringLiteral("the image it held before entry %1 (%2)%3")
        .arg(change.id())
        .arg(QString::fromLatin1(sha256Hex(image)).left(12))
        .arg(firmware ? QStringLiteral(" and firmware %1")
                            .arg(QString::fromLatin1(sha256Hex(*firmware)).left(12))
                      : QString());
}

Result<RestorePlan> planRestore(const QString& historyDir, std::uint32_t address,
                                const std::optional<qint64>& entryId, const LangStrings& texts) {
    const QString dotted = dottedText(address);
    Result<QList<ChangeRecord>> changes = changesOf(historyDir, dotted);
    if (!changes.ok())
        return changes.status();
    if (changes->isEmpty())
        return Status::failure(texts.text(text::HistoryNoChange).arg(dotted));
    // Without an entry id the latest change is taken, as the list runs from oldest to newest.
    qsizetype at = changes->size() - 1;
    if (entryId) {
        at = -1;
        // Either entry of a change may be named: one started as 41 and ended as 44 is found by
        // both numbers.
        for (qsizetype i = 0; i < changes->size(); ++i)
            if (changes->at(i).id() == *entryId || endId(changes->at(i)) == *entryId)
                at = i;
        if (at < 0)
            return Status::failure(
                texts.text(text::HistoryEntryNotOfAddress).arg(*entryId).arg(dotted));
    }
    return planOf(historyDir, address, changes.value(), at, texts);
}

Result<QList<RestorePlan>> planUndo(const QString& historyDir, const QString& runId,
                                    const LangStrings& texts) {
    // The converters the run changed, in the order of their first change of it.
    QList<QString> addresses;
    QHash<QString, qint64> firstOfRun;
    const Status found = forEachChange(historyDir, {}, [&](const ChangeRecord& c) {
        // Changes of other runs are passed over, and so are those that ended with nothing sent,
        // which leave nothing to undo.
        if (str(c.started, "kind") != QLatin1String("change_started") ||
            str(c.started, "rollout") != runId || sentNothing(c))
            return;
        const QString address = str(c.started, "address");
        // If the run changed a converter twice, at entries 50 and 58, the first one counts:
        // undoing the run means going back to what was there before 50.
        if (!firstOfRun.contains(address)) {
            firstOfRun.insert(address, c.id());
            addresses << address;
        }
    });
    if (!found.ok())
        return found;
    if (addresses.isEmpty())
        return Status::failure(texts.text(text::UndoNoChange).arg(runId));
    // Their changes, in one more pass: a journal of years is read twice, not once a converter.
    QHash<QString, QList<ChangeRecord>> changes;
    // This pass takes the changes of other runs as well, because planOf may have to look further
    // back than this run for the firmware.
    const Status read = forEachChange(historyDir, {}, [&](const ChangeRecord& c) {
        if (str(c.started, "kind") == QLatin1String("change_started") &&
            firstOfRun.contains(str(c.started, "address")))
            changes[str(c.started, "address")] << c;
    });
    if (!read.ok())
        return read;
    QList<RestorePlan> plans;
    for (const QString& address : std::as_const(addresses)) {
        const QList<ChangeRecord>& of = changes[address];
        const qint64 first = firstOfRun.value(address);
        // The id came from the first pass and the second keeps the changes of the same addresses,
        // so it is found here; planOf relies on getting a valid index.
        const auto at = std::find_if(of.cbegin(), of.cend(),
                                     [&](const ChangeRecord& c) { return c.id() == first; });
        plans << planOf(historyDir, dottedDecimalAddress(address).value_or(0), of, at - of.cbegin(),
                        texts);
    }
    return plans;
}

ConverterOutcome putBack(const RestorePlan& plan, const RolloutSettings& settings,
                         std::stop_token stop, const StepReport& step) {
    // A refused plan ends here, before anything is sent, and its refusal becomes the outcome's
    // reason.
    if (!plan.canPutBack())
        return {PlantState::Refused, plan.refusal};
    RolloutSettings these = settings;
    these.options.project = these.options.readProject = true;
    // The plan decides about firmware, not the caller's settings: without kept firmware, both
    // sending and reading it are switched off.
    these.options.firmware = these.options.readFirmware = plan.firmware.has_value();
    these.firmware = plan.firmware;
    return restoreConverter(plan.configuration(), plan.image, plan.address, these, plan.change.id(),
                            std::move(stop), step);
}

// The sizes are taken from `plans_`, not from the parameter, which has been moved from by then.
// This needs `plans_` declared before `outcomes_` in the class.
RestoreWork::RestoreWork(QList<RestorePlan> plans, RolloutSettings settings, int parallel)
    : plans_(std::move(plans)), settings_(std::move(settings)), parallel_(parallel),
      outcomes_(static_cast<std::size_t>(plans_.size())) {
    tally_.total = static_cast<int>(plans_.size());
}

// The caller must keep the returned lock for as long as the run lasts, since a QLockFile lets go
// when it is destroyed.
Result<std::unique_ptr<QLockFile>>
RestoreWork::begin(const QString& dirData, const QString& program, const LangStrings& texts) {
    return beginRollout(settings_, dirData, program, texts);
}

WorkEnd RestoreWork::run(const StopTokens& stop, PlantNews& news) {
    RolloutSettings settings = settings_;
    // The two stops act differently: `noNewWork` keeps further rows and further tries at a busy
    // converter from starting, while `stopRunning` is handed to the restores already under way.
    settings.busy.noNewTry = stop.noNewWork;
    const ParallelStart threads = runInParallel(
        outcomes_.size(), parallel_, std::chrono::microseconds(0), stop.noNewWork,
        [&](std::size_t i) {
            const RestorePlan& plan = std::as_const(plans_)[static_cast<qsizetype>(i)];
            ++tally_.running;
            RowNews started(i, plan.address);
            started.percent = 0;
            news.row(started);
            news.progress(tally_);
            const ConverterOutcome outcome =
                putBack(plan, settings, stop.stopRunning, [&](const QString& step, int percent) {
                    RowNews going(i, plan.address);
                    going.percent = percent;
                    going.step = step;
                    news.row(going);
                });
            // Each row writes its own slot, so the outcome stays matched to its plan in whatever
            // order the rows finish.
            outcomes_[i] = outcome;
            --tally_.running;
            ++tally_.done;
            // Adds 1 for Failed and 0 otherwise; a refused plan counts as done but not as failed.
            tally_.failed += outcome.state == PlantState::Failed;
            RowNews ended(i, plan.address);
            ended.outcome = outcome;
            news.row(ended);
            news.progress(tally_);
        });
    news.threads(threads);
    WorkEnd end;
    end.stopped = stop.noNewWork.stop_requested();
    const StateCounts states = counts();
    // With 10 plans of which 2 were refused and 3 had not started when the stop came, 5 are
    // reported as not done. Failed rows are not among them.
    end.notDone = states[PlantState::NotStarted] + states[PlantState::Refused];
    if (states[PlantState::Refused] > 0)
        end.notDoneWhy = QStringLiteral("what they held before is unknown");
    news.end(end);
    return end;
}

StateCounts RestoreWork::counts() const {
    StateCounts counts;
    for (const ConverterOutcome& outcome : outcomes_)
        counts.add(outcome.state);
    return counts;
}

bool RestoreWork::allReachedGoal() const {
    // With no plans at all this is true.
    return std::all_of(outcomes_.begin(), outcomes_.end(),
                       [](const ConverterOutcome& o) { return o.state == PlantState::Updated; });
}

QList<RestorePlan> RestoreWork::left() const {
    QList<RestorePlan> left;
    // Refused, failed and unstarted plans are all returned, in their original order.
    for (std::size_t i = 0; i < outcomes_.size(); ++i)
        if (outcomes_[i].state != PlantState::Updated)
            left << plans_[static_cast<qsizetype>(i)];
    return left;
}

} // namespace velmarix::fleet
