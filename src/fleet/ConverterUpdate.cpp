/*
 * Brings one converter to the image and firmware of a rollout, puts a kept image back, or only
 * tells whether an update would be needed. `takeRolloutFirmware` and `attachJournal` fill the
 * settings first, and the work on a converter then reads them as const. An update or restore
 * checks the image, pings, and goes through `sendRecorded`, which records the change, runs the
 * transfers and records the end. Failures come back as an outcome with its reason, and the waits
 * for a busy or silent converter are counted along the way.
 */
#include "fleet/ConverterUpdate.h"

#include "common/AtomicFile.h"
#include "common/BuildSettings.h"
#include "common/Ipv4Text.h"
#include "common/RegularFile.h"
#include "deviceupdate/UpdateRun.h"
#include "fleet/ConverterProbe.h"
#include "fleet/Journal.h"
#include "fleet/RecordedChange.h"
#include "image/DeviceImage.h"
#include "localisation/LangStrings.h"
#include "localisation/TextIds.h"
#include "plant/ConverterImage.h"
#include "plant/DifferenceText.h"
#include "platform/Pinger.h"
#include "projects/ProjectFolders.h"
#include "tftp/TftpClient.h"

#include <QDir>
#include <QFileInfo>

namespace velmarix::fleet {

namespace {

ConverterOutcome failed(const QString& reason) {
    return {PlantState::Failed, reason};
}

// Why the converter does not hold everything the rollout would send (its image when the image
// is sent, and the firmware when the firmware is sent, read back whole: the price of telling a
// converter an interrupted rollout never reached from one it did); nothing when it holds it
// all. What the rollout does not send does not count.
std::optional<QString> whyNotInStep(std::uint32_t address, const QByteArray& image,
                                    const RolloutSettings& settings, const std::stop_token& stop,
                                    Probe* read = nullptr) {
    // Only the patience with a busy converter is taken over. A silent one is not waited for here;
    // in an update the ping that follows does that.
    ProbeLimits limits;
    limits.busy = settings.busy;
    const Probe probe = readConverter(address, limits, stop);
    // Handed out before any return, so the caller also gets a probe that found no converter.
    if (read)
        *read = probe;
    // A converter that could not be read counts as not in step, so doubt leads to an update and
    // not to a skip.
    if (probe.kind != Probe::Kind::Converter)
        return probe.reason.isEmpty() ? QStringLiteral("not read") : probe.reason;
    if (settings.options.project && probe.image != image) {
        QStringList differing;
        for (const UserFieldDifference& field :
             userFieldDifferences(inspectImage(image), inspectImage(probe.image)))
            differing << differenceText(field, *settings.texts);
        // The settings come first, then the fixed fields. Bytes that differ without either list
        // naming them still count, with the general text below.
        differing << differingImageFields(image, probe.image, FieldsCompared::Fixed);
        return differing.isEmpty() ? QStringLiteral("the image differs")
                                   : differing.join(QStringLiteral("; "));
    }
    if (!settings.options.firmware || !settings.firmware)
        return std::nullopt;
    // The firmware is read only after the image has matched, so a converter whose image differs is
    // spared the longer comparison.
    const tftp::TftpClient client({address, build::Updater_Port});
    // No notice is given for waits here. One byte more than the firmware is allowed, so a longer
    // file on the device does not pass as equal.
    const Result<QByteArray> firmware = updater::whileBusy(settings.busy, stop, {}, [&] {
        return client.get(QString::fromLatin1(build::Updater_Sim_File),
                          settings.firmware->size() + 1, {}, stop);
    });
    if (!firmware.ok())
        return QStringLiteral("its firmware cannot be read: %1")
            .arg(firmware.error().section(QStringLiteral(": "), 1));
    if (firmware.value() != *settings.firmware)
        return QStringLiteral("its firmware differs");
    return std::nullopt;
}

// Two reads that agree; nothing when there is no firmware file.
Result<std::optional<QByteArray>> readFirmwareOnce(const QString& path) {
    // A missing file is a success without a value, which the caller can tell from a failed read.
    if (!QFileInfo::exists(path))
        return std::optional<QByteArray>();
    QByteArray first;
    QByteArray second;
    if (const Status read = readRegularFile(path, MaxFirmwareFileBytes, first); !read.ok())
        return read;
    if (const Status read = readRegularFile(path, MaxFirmwareFileBytes, second); !read.ok())
        return read;
    // A file still being copied or built can give other bytes the second time. The reads are
    // compared whole, so a change that keeps the size is noticed too.
    if (first != second)
        return Status::failure(QStringLiteral("The firmware file %1 changed while it was read; "
                                              "nothing was sent.")
                                   .arg(QDir::toNativeSeparators(path)));
    return std::optional<QByteArray>(first);
}

} // namespace

// A file written but not read back does not count as reached, nor does an update that was only
// foretold.
bool reachedGoal(const ConverterOutcome& outcome) {
    return outcome.state == PlantState::Updated || outcome.state == PlantState::InStep;
}

// Has three results: an error when the file cannot be read, the path of a missing file for the
// caller to mention, or an empty string when there is nothing to tell. On an error the settings
// stay as they were.
Result<QString> takeRolloutFirmware(RolloutSettings& settings) {
    if (!settings.options.firmware && !settings.options.readFirmware)
        return QString();
    Result<std::optional<QByteArray>> firmware = readFirmwareOnce(settings.firmwarePath);
    if (!firmware.ok())
        return firmware.status();
    settings.firmware = std::move(firmware.value());
    if (settings.firmware)
        return QString();
    // Both options go off together, so the later steps neither look for the firmware again nor try
    // to read it back without bytes to compare.
    settings.options.firmware = settings.options.readFirmware = false;
    return QDir::toNativeSeparators(settings.firmwarePath);
}

// Reading back alone is refused. Asked after `takeRolloutFirmware`, it also refuses a rollout of
// firmware only whose file is missing, since that call has switched the option off.
Status somethingToSend(const UpdateOptions& options) {
    return options.firmware || options.project ? Status::success()
                                               : Status::refusal(text::PlantNothingToSend);
}

ConverterOutcome wouldUpdateConverter(const QByteArray& image, std::uint32_t address,
                                      const RolloutSettings& settings, std::stop_token stop) {
    // Without the comparison every converter would be sent to, so nothing is asked of the network.
    if (!settings.changedOnly)
        return {PlantState::WouldUpdate, {}};
    const std::optional<QString> why = whyNotInStep(address, image, settings, stop);
    // Looked at before `why`: a read cut short by the stop also gives a reason, which would
    // otherwise pass for a difference.
    if (stop.stop_requested())
        return {PlantState::NotStarted, {}};
    return why ? ConverterOutcome{PlantState::WouldUpdate, *why}
               : ConverterOutcome{PlantState::InStep, {}};
}

// The settings change only when the journal opened. A journal in them is what makes `sendRecorded`
// record; the new run id is passed along with each change recorded under these settings.
Status attachJournal(RolloutSettings& settings, const QString& dirData, const QString& program) {
    Result<std::shared_ptr<Journal>> journal =
        Journal::open(historyFolder(dirData), thisProgram(program));
    if (!journal.ok())
        return journal.status();
    settings.journal = std::move(journal.value());
    settings.runId = Journal::newRunId();
    return Status::success();
}

namespace {

// Sends what `request` names after the change is recorded, and records how it ended; without a
// journal, only sends.
ConverterOutcome sendRecorded(const QString& configuration, const QByteArray& image,
                              UpdateRequest request, std::uint32_t address,
                              const RolloutSettings& settings, const std::stop_token& stop,
                              const StepReport& step, const updater::BusyNotice& busy,
                              updater::RetryCount retries, std::optional<qint64> restores,
                              std::optional<ConverterBefore> known = std::nullopt) {
    const QString dotted = dottedText(address);
    const bool imageSent = settings.options.project;
    // The option alone is not enough: without the bytes there is nothing to record as sent, and
    // the journal gets a null pointer.
    const bool firmwareSent = settings.options.firmware && settings.firmware;
    const QByteArray* firmware = firmwareSent ? &*settings.firmware : nullptr;
    // Used for the start and again for the end of the change. `known` is what the converter was
    // just seen to hold, when the caller has read it.
    ChangeRecording recording{settings.journal, settings.runId, configuration,   restores, 0,
                              settings.busy,    settings.away,  std::move(known)};
    std::optional<qint64> change;
    ConverterBefore before;
    if (settings.journal) {
        const Result<std::optional<qint64>> recorded = recordChangeStart(
            recording, address, imageSent ? &image : nullptr, firmware, stop,
            [&](const QString& line, const updater::BusyWait& wait) {
                // Waits before the first transfer go into the same count as those of the ping and
                // the transfers, so the outcome tells one total.
                retries.add(wait);
                if (step)
                    step(line, 0);
                if (busy)
                    busy(wait);
            },
            &before);
        // What cannot be recorded is not sent: the converter is left alone when the journal fails.
        if (!recorded.ok())
            return failed(settings.texts->text(text::HistoryCannotRecord).arg(recorded.error()));
        // Success without a change id means that no change was begun, so there is no end to record
        // either.
        if (!recorded.value())
            return {PlantState::NotStarted, {}};
        change = recorded.value();
    }
    request.address = dotted;
    request.port = build::Updater_Port;
    request.options = settings.options;
    request.firmwarePath = settings.firmwarePath;
    // Kept because the last step line of a failed run is its reason.
    QString lastStep;
    int lastPercent = 0;
    QStringList sent;
    updater::UpdateReport report;
    // These callbacks hold references to locals of this function, which is sound because
    // `runUpdate` calls them before it returns.
    report.step = [&](const QString& line) {
        lastStep = line;
        if (step)
            step(line, lastPercent);
    };
    // Once bank.bin's transfer moved, the converter's image may no longer be what it was.
    const QString sendingImage =
        QStringLiteral("Sending %1 ").arg(QString::fromLatin1(build::Device_Image_File));
    bool imageTouched = false;
    report.progress = [&](int percent) {
        imageTouched = imageTouched || (percent > 0 && lastStep.startsWith(sendingImage));
        lastPercent = percent;
        if (step)
            step(lastStep, percent);
    };
    report.sent = [&sent](const QString& name) { sent << name; };
    // Only counts and passes on: `runUpdate` has already put the wait on a step line, so calling
    // `step` here would tell it twice.
    report.busy = [&](const updater::BusyWait& wait) {
        retries.add(wait);
        if (busy)
            busy(wait);
    };
    // The image goes along whatever the options say, and is used only when it is to be sent or
    // read back. The firmware is given even when it is only read back, as the bytes to compare
    // with.
    const bool done =
        updater::runUpdate(request, dotted, report, stop,
                           settings.firmware ? &*settings.firmware : nullptr, &image, settings.busy,
                           settings.away) == updater::UpdateOutcome::Done;
    // Failure is the starting point; the branches below replace it when the run was done or was
    // stopped with a file already sent.
    ConverterOutcome outcome = failed(lastStep);
    if (done)
        outcome = {PlantState::Updated, updater::retriesText(retries, *settings.texts)};
    // Stopped after a file went whole: the converter may well hold it, but nobody read it back.
    else if (stop.stop_requested() && !sent.isEmpty())
        outcome = {PlantState::WrittenNotVerified,
                   QStringLiteral("%1 sent, stopped before its read-back").arg(sent.join(", "))};
    outcome.retries = retries;
    outcome.change = change;
    // Without a recorded change `before` was not filled, so it is left out of the outcome.
    if (change)
        outcome.before = before;
    outcome.imageTouched =
        imageSent && (imageTouched || sent.contains(QString::fromLatin1(build::Device_Image_File)));
    // A done run with the read-back on has found the device's bytes equal to `image`, so they are
    // known without another read. An image sent without that proof is unknown: with `readProject`
    // off this holds even for a successful run.
    if (done && settings.options.readProject) {
        outcome.image = ConverterOutcome::Image::Known;
        outcome.imageHeld = image;
    } else if (imageSent) {
        outcome.image = ConverterOutcome::Image::Unknown;
    }
    // The converter changed either way; without its end the history shows it unknown.
    if (change)
        if (const Status recorded =
                recordChangeEnd(recording, *change, address, outcome.state, outcome.reason, sent,
                                imageSent ? &image : nullptr, firmware,
                                outcome.image == ConverterOutcome::Image::Known
                                    ? std::optional<QByteArray>(outcome.imageHeld)
                                    : std::nullopt);
            !recorded.ok())
            outcome.reason =
                (outcome.reason.isEmpty() ? QString() : outcome.reason + "; ") +
                settings.texts->text(text::HistoryEndNotRecorded).arg(recorded.error());
    // A failure to record the end only adds to the reason. The state stays what the transfers made
    // it, so an updated converter is still reported as updated.
    return outcome;
}

// The ping before a change; a converter restarting answers none, so it is asked again as a
// silent transfer is (settings.away). The failure to end with, when it never answered.
std::optional<ConverterOutcome> pingBefore(const QString& dotted, const RolloutSettings& settings,
                                           const std::stop_token& stop, const StepReport& step,
                                           const updater::BusyNotice& busy,
                                           updater::RetryCount& retries) {
    // Only DeviceNotFound is tried again; any other ping result ends the loop at once, as another
    // try is meant for a converter that may be restarting.
    const auto [ping, pinged] = updater::whileSilent(
        settings.away, stop, settings.busy.noNewTry,
        [&](const updater::BusyWait& wait) {
            retries.add(wait);
            if (step)
                step(QStringLiteral("Ping: %1 is %2").arg(dotted, updater::busyWaitText(wait)), 0);
            if (busy)
                busy(wait);
        },
        [&] {
            return platform::pingAddress(dotted, platform::openSystemPinger, PingLimits{}, stop);
        },
        [](PingResult result) { return result == PingResult::DeviceNotFound; });
    if (ping == PingResult::DeviceFound)
        return std::nullopt;
    const Status why = Status::failure(settings.texts->text(resultText(ping)));
    // After more than one ping the text also tells how many were made; after a single one the
    // plain reason stands.
    ConverterOutcome outcome = failed((pinged > 1 ? updater::stillAway(why, pinged) : why).error());
    outcome.retries = retries;
    return outcome;
}

} // namespace

// The order matters: the image is checked before it replaces the saved bank.bin, and the converter
// is pinged before anything is recorded or sent. The folder's last name becomes the
// configuration's name in the history, so `projectDir` must not end in a slash.
ConverterOutcome updateConverter(const QString& projectDir, const QByteArray& image,
                                 std::uint32_t address, const RolloutSettings& settings,
                                 std::stop_token stop, const StepReport& step,
                                 const updater::BusyNotice& busy) {
    if (const Status checked = checkImageBytes(image); !checked.ok())
        return failed(messageOf(checked, *settings.texts));
    // Saved before the converter is asked, so the folder holds the new image even when the
    // converter is in step or does not answer.
    if (const Status saved = writeFileAtomically(bankBinPath(projectDir), image); !saved.ok())
        return failed(messageOf(saved, *settings.texts));
    const QString dotted = dottedText(address);
    const bool imageSent = settings.options.project;
    Probe seen;
    // No reason back means in step. `seen` is filled only when `changedOnly` is set, and is handed
    // on below only in that case.
    if (settings.changedOnly && !whyNotInStep(address, image, settings, stop, &seen)) {
        ConverterOutcome outcome{PlantState::InStep, {}};
        // Without the project option the image was read but not compared, so nothing is claimed
        // about it.
        if (imageSent) {
            outcome.image = ConverterOutcome::Image::Known;
            outcome.imageHeld = image;
        }
        return outcome;
    }
    updater::RetryCount retries;
    // Returns before `sendRecorded`, so a converter that never answered leaves no change in the
    // history.
    if (std::optional<ConverterOutcome> away =
            pingBefore(dotted, settings, stop, step, busy, retries))
        return *away;
    UpdateRequest request;
    request.imagePath = bankBinPath(projectDir);
    // With --changed the converter was just read: that is what it holds before the change.
    return sendRecorded(QFileInfo(projectDir).fileName(), image, request, address, settings, stop,
                        step, busy, retries, std::nullopt,
                        settings.changedOnly ? std::optional(beforeOf(seen)) : std::nullopt);
}

// Works from kept bytes and not from a project folder: no bank.bin is written, and `changedOnly`
// is not looked at, so the image is sent even to a converter that already holds it. `restores`
// goes into the history with the new change.
ConverterOutcome restoreConverter(const QString& configuration, const QByteArray& image,
                                  std::uint32_t address, const RolloutSettings& settings,
                                  qint64 restores, std::stop_token stop, const StepReport& step) {
    if (const Status checked = checkImageBytes(image); !checked.ok())
        return failed(messageOf(checked, *settings.texts));
    updater::RetryCount retries;
    // No busy notice is passed on, so the waits of a restore are heard through `step` alone.
    if (std::optional<ConverterOutcome> away =
            pingBefore(dottedText(address), settings, stop, step, {}, retries))
        return *away;
    UpdateRequest request;
    // The path only serves the line that names the image, as the bytes themselves are handed to
    // the run. It stays empty without a journal, whose folder it is built from.
    request.imagePath =
        settings.journal ? keptImagePath(settings.journal->folder(), sha256Hex(image)) : QString();
    return sendRecorded(configuration, image, request, address, settings, stop, step, {}, retries,
                        restores);
}

} // namespace velmarix::fleet
