/*
 * Shows a converter's recorded changes and puts an earlier state back, with the history reading
 * and the sending done on worker threads. A restore goes from restoreSelected (plan on a worker,
 * question on the window's thread) to putBack (lock and send on a worker, result on the window's
 * thread). Workers take copies of the texts and folders and post their results back through queued
 * calls, so prompts, signals and busy_ stay on the window's thread. busy_ is held from the
 * planning to the end, so a second restore cannot start in between.
 */
#include "gui/plant/PlantRestore.h"

#include "common/Ipv4Text.h"
#include "common/Workstation.h"
#include "fleet/Journal.h"
#include "fleet/JournalReader.h"
#include "fleet/RestoreWork.h"
#include "fleet/RolloutWork.h"
#include "gui/Prompts.h"
#include "localisation/LangStrings.h"
#include "localisation/TextIds.h"
#include "plant/PlantState.h"
#include "session/ProgramState.h"

#include <QJsonObject>
#include <QMetaObject>
#include <QPushButton>
#include <QWidget>

#include <utility>

namespace velmarix::gui {

namespace {

QString str(const QJsonObject& object, const char* key) {
    // A missing key, or a value that is not a string, gives an empty string.
    return object.value(QLatin1String(key)).toString();
}

QString whoOf(const QJsonObject& entry) {
    return QStringLiteral("%1@%2 (%3)")
        .arg(str(entry, "user"), str(entry, "host"), str(entry, "program"));
}

// A change's outcome in the window's words: a state's, or that it never ended.
QString outcomeWord(const fleet::ChangeRecord& change, const LangStrings& texts) {
    // The recorded id is looked up among the known states; one that matches none falls through to
    // the "unknown" text. A reason is added only when the change has an end record with a
    // non-empty one.
    const QString id = change.outcome();
    for (const PlantStateRow& row : plantStateRows())
        if (id == QLatin1String(row.id))
            return stateWord(row.state, texts) +
                   (change.ended && !str(*change.ended, "reason").isEmpty()
                        ? QStringLiteral(": ") + str(*change.ended, "reason")
                        : QString());
    return texts.text(text::ReportOutcomeUnknown);
}

// The converter's changes, oldest first, one line each: when, who, outcome.
QStringList historyLines(const QString& dirData, std::uint32_t address, const LangStrings& texts) {
    const Result<QList<fleet::ChangeRecord>> changes =
        fleet::changesOf(fleet::historyFolder(dirData), dottedText(address));
    // An unreadable history becomes a line of its own, so the detail above it still shows.
    if (!changes.ok())
        return {texts.text(text::PlantHistoryUnreadable).arg(messageOf(changes.status(), texts))};
    if (changes->isEmpty())
        return {texts.text(text::PlantHistoryNone)};
    QStringList lines;
    for (const fleet::ChangeRecord& change : changes.value())
        lines << texts.text(text::PlantHistoryLine)
                     .arg(str(change.started, "time"), whoOf(change.started),
                          outcomeWord(change, texts), str(change.started, "configuration"));
    return lines;
}

QString shortSha(const QByteArray& bytes) {
    // The first 12 hex digits of the SHA-256, short enough for a person to compare; used in
    // prompts only.
    return QString::fromLatin1(sha256Hex(bytes)).left(12);
}

} // namespace

PlantRestore::PlantRestore(ProgramState& state, Prompts& prompts, QWidget* window,
                           std::function<std::optional<std::uint32_t>()> selectedOne)
    : QObject(window), state_(state), prompts_(prompts), window_(window),
      selectedOne_(std::move(selectedOne)), button_(new QPushButton(window)) {
    button_->setObjectName(QStringLiteral("Btn_Restore"));
    // In a dialog, an auto-default button could be pressed by Enter; a restore should take a
    // deliberate click.
    button_->setAutoDefault(false);
    connect(button_, &QPushButton::clicked, this, &PlantRestore::restoreSelected);
}

PlantRestore::~PlantRestore() = default;

void PlantRestore::setLang() {
    button_->setText(state_.Lang_Strings.text(text::PlantRestoreButton));
}

void PlantRestore::setBusy(bool busy) {
    // The flag is set before the signal, so a slot that asks busy() already gets the new value.
    busy_ = busy;
    emit busyChanged(busy);
}

void PlantRestore::showDetail(std::uint32_t address, const QStringList& cells) {
    // The texts and the folder are captured by value, so the worker does not read state_ while the
    // window may be changing it.
    threads_.start([this, address, cells, texts = state_.Lang_Strings,
                    dirData = state_.Dir_Data](std::stop_token) {
        QStringList lines = cells;
        lines << QString() << texts.text(text::PlantHistoryHeading);
        lines << historyLines(dirData, address, texts);
        // Queued with this object as context: the prompt runs on its thread, and the call is
        // dropped if the object is gone by then.
        QMetaObject::invokeMethod(
            this,
            [this, text = lines.join(u'\n')] {
                prompts_.information(window_, text);
                emit detailShown();
            },
            Qt::QueuedConnection);
    });
}

void PlantRestore::restoreSelected() {
    const LangStrings& t = state_.Lang_Strings;
    if (busy_)
        return;
    // Neither an unset callback nor a selection of none or several starts anything; these early
    // returns emit no restoreEnded.
    const std::optional<std::uint32_t> address = selectedOne_ ? selectedOne_() : std::nullopt;
    if (!address)
        return prompts_.information(window_, t.text(text::PlantRestoreChooseOne));
    // Set before the worker starts. From here each way out must clear it once: a refusal, a "no"
    // to the question, or the end of putBack.
    setBusy(true);
    // What it would put back, read off the window's thread; asked on it.
    threads_.start([this, address = *address, texts = t,
                    historyDir = fleet::historyFolder(state_.Dir_Data)](std::stop_token) {
        Result<fleet::RestorePlan> plan =
            fleet::planRestore(historyDir, address, std::nullopt, texts);
        QMetaObject::invokeMethod(
            this,
            [this, address, plan = std::move(plan)] {
                const LangStrings& t = state_.Lang_Strings;
                // A plan can fail in two ways: it could not be made at all, or it was made but
                // carries a refusal. Both end here, with nothing sent.
                const QString why = !plan.ok() ? messageOf(plan.status(), t) : plan->refusal;
                if (!why.isEmpty()) {
                    setBusy(false);
                    prompts_.error(window_, why);
                    emit restoreEnded(address, false, {}, int(PlantState::NotStarted), {}, false);
                    return;
                }
                const QJsonObject& change = plan->change.started;
                const QString question =
                    t.text(text::PlantRestoreAsk)
                        .arg(dottedText(address), shortSha(plan->image), plan->configuration(),
                             plan->firmware
                                 ? QStringLiteral(" ") + t.text(text::PlantRestoreFirmware)
                                                             .arg(shortSha(*plan->firmware))
                                 : QString(),
                             str(change, "time"), whoOf(change))
                        .arg(plan->change.id());
                // busy_ stays set while the question is open, so the plan being confirmed is the
                // one that gets sent.
                if (!prompts_.question(window_, question)) {
                    setBusy(false);
                    emit restoreEnded(address, false, {}, int(PlantState::NotStarted), {}, false);
                    return;
                }
                putBack(plan.value());
            },
            Qt::QueuedConnection);
    });
}

void PlantRestore::putBack(const fleet::RestorePlan& plan) {
    // The plan is captured by value because the caller's copy belongs to a queued call that ends
    // while this work is still running.
    threads_.start([this, plan, texts = state_.Lang_Strings,
                    dirData = state_.Dir_Data](std::stop_token stop) {
        fleet::RolloutSettings settings;
        // Points at the lambda's own copy of the texts, which lives until the work is done; a
        // pointer into state_ would be read across threads.
        settings.texts = &texts;
        // The lock, then the history: a change that cannot be recorded is not made.
        const Result<std::unique_ptr<QLockFile>> lock =
            fleet::beginRollout(settings, dirData, QStringLiteral("Velmarix"), texts);
        // Without the lock nothing is sent, and the lock's error becomes the reason of a Failed
        // outcome. The lock object stays in scope until the lambda returns, so it covers the whole
        // sending.
        const fleet::ConverterOutcome outcome =
            lock.ok() ? fleet::putBack(plan, settings, stop)
                      : fleet::ConverterOutcome{PlantState::Failed, lock.error()};
        QMetaObject::invokeMethod(
            this,
            [this, plan, outcome] {
                const LangStrings& t = state_.Lang_Strings;
                setBusy(false);
                const QString where = dottedText(plan.address);
                // Updated alone counts as put back; every other state goes to the error prompt,
                // and its signal carries an empty image.
                const bool done = outcome.state == PlantState::Updated;
                if (done)
                    prompts_.information(
                        window_, t.text(text::PlantRestoreDone).arg(where, shortSha(plan.image)));
                else
                    prompts_.error(window_,
                                   t.text(text::PlantRestoreFailed)
                                       .arg(where, stateText(outcome.state, outcome.reason)));
                emit restoreEnded(plan.address, done, done ? plan.image : QByteArray(),
                                  int(outcome.state), outcome.reason,
                                  outcome.image == fleet::ConverterOutcome::Image::Unknown);
            },
            Qt::QueuedConnection);
    });
}

} // namespace velmarix::gui
