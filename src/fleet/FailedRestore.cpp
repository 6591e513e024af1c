/*
 * Decides, once an update has ended, whether the converter gets its earlier image back, sends it
 * through restoreConverter and puts the result into words and JSON. restoreAfterFailure takes the
 * outcome through a row of refusals, each ending with its reason, before anything is sent. Past
 * the first check, ended() writes the result into the outcome's restore and reason, and
 * restoreJson reads it from there. The outcome's state stays as the update left it, so a converter
 * that was put back still reads as failed or not verified.
 */
#include "fleet/FailedRestore.h"

#include "localisation/LangStrings.h"
#include "localisation/TextIds.h"

namespace velmarix::fleet {

namespace {

using Restore = ConverterOutcome::Restore;

// Joins the restore's text to the failure's reason, dropping one final full stop: "No answer."
// becomes "No answer; " followed by that text. The 0 for a missing change is not shown, as
// restoreText uses the number only for Restored, which is reached only with a change.
ConverterOutcome ended(ConverterOutcome outcome, Restore restore, const LangStrings& texts) {
    const QString said = restoreText(restore, outcome.change.value_or(0), texts);
    QString failure = outcome.reason;
    if (failure.endsWith(u'.'))
        failure.chop(1);
    outcome.reason = failure.isEmpty() ? said : failure + QStringLiteral("; ") + said;
    outcome.restore = std::move(restore);
    return outcome;
}

} // namespace

bool leftChanged(const ConverterOutcome& outcome) {
    return outcome.imageTouched &&
           (outcome.state == PlantState::Failed || outcome.state == PlantState::WrittenNotVerified);
}

ConverterOutcome restoreAfterFailure(ConverterOutcome outcome, const QString& configuration,
                                     std::uint32_t address, const RolloutSettings& settings,
                                     bool stopped, std::stop_token stop, const StepReport& step) {
    if (!settings.restoreOnFailure || !leftChanged(outcome))
        return outcome;
    // settings.texts must be set whenever a restore may be due; the return above is the only path
    // that does without it.
    const LangStrings& texts = *settings.texts;
    if (!settings.journal || !outcome.change || !outcome.before)
        return ended(std::move(outcome),
                     {Restore::Kind::NotRestored, texts.text(text::RestoreNoHistory), std::nullopt},
                     texts);
    if (outcome.before->kind != ConverterBefore::Kind::Read)
        return ended(std::move(outcome),
                     {Restore::Kind::NotRestored,
                      texts.text(text::RestoreBeforeUnknown)
                          .arg(outcome.before->kind == ConverterBefore::Kind::None
                                   ? texts.text(text::RestoreHeldNone)
                                   : outcome.before->reason),
                      std::nullopt},
                     texts);
    // A stop starts nothing new, a restore neither: the row says the converter was left changed.
    if (stopped || stop.stop_requested())
        return ended(std::move(outcome),
                     {Restore::Kind::NotRestored, texts.text(text::RestoreStopped), std::nullopt},
                     texts);
    if (step)
        step(texts.text(text::RestoreStarts).arg(*outcome.change), 0);
    // Only the image, read back and compared: the firmware before is not what a change records.
    RolloutSettings putBack = settings;
    putBack.options = UpdateOptions{false, false, true, true};
    putBack.firmware.reset();
    putBack.changedOnly = false;
    const ConverterOutcome restored = restoreConverter(
        configuration, outcome.before->image, address, putBack, *outcome.change, stop, step);
    // The outcome counts the retries of both transfers: 2 busy in the update and 1 in the restore
    // give 3.
    outcome.retries.busy += restored.retries.busy;
    outcome.retries.silent += restored.retries.silent;
    // Only Updated counts as restored; an image written but not verified falls through to Failed
    // below.
    if (restored.state == PlantState::Updated) {
        outcome.image = ConverterOutcome::Image::Known;
        outcome.imageHeld = outcome.before->image;
        return ended(std::move(outcome), {Restore::Kind::Restored, {}, restored.change}, texts);
    }
    // Set even when the restore sent nothing, since the failed update had already touched the
    // image.
    outcome.image = ConverterOutcome::Image::Unknown;
    const QString why = restored.state == PlantState::NotStarted ? texts.text(text::RestoreStopped)
                        : restored.state == PlantState::Failed
                            ? restored.reason
                            : stateText(restored.state, restored.reason);
    return ended(std::move(outcome), {Restore::Kind::Failed, why, restored.change}, texts);
}

QString restoreText(const Restore& restore, qint64 change, const LangStrings& texts) {
    switch (restore.kind) {
    case Restore::Kind::Restored:
        return texts.text(text::RestoreDone).arg(change);
    case Restore::Kind::Failed:
        return texts.text(text::RestoreFailed).arg(restore.reason);
    case Restore::Kind::NotRestored:
        break;
    }
    return texts.text(text::RestoreNotDone).arg(restore.reason);
}

QJsonObject restoreJson(const ConverterOutcome& outcome) {
    if (!outcome.restore)
        return {};
    const Restore& restore = *outcome.restore;
    QJsonObject json{{QStringLiteral("state"),
                      restore.kind == Restore::Kind::Restored ? QStringLiteral("restored")
                      : restore.kind == Restore::Kind::Failed ? QStringLiteral("restore_failed")
                                                              : QStringLiteral("not_restored")}};
    if (!restore.reason.isEmpty())
        json.insert(QStringLiteral("reason"), restore.reason);
    // With change 41 put back by entry 43, "restores" is 41 and "entry" is 43.
    if (outcome.change)
        json.insert(QStringLiteral("restores"), *outcome.change);
    if (restore.change)
        json.insert(QStringLiteral("entry"), *restore.change);
    return json;
}

} // namespace velmarix::fleet
