#include "fleet/ConverterUpdate.h"

#include "common/AtomicFile.h"
#include "common/BuildSettings.h"
#include "common/Ipv4Text.h"
#include "common/RegularFile.h"
#include "deviceupdate/UpdateRun.h"
#include "fleet/ConverterProbe.h"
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
                                    const RolloutSettings& settings, const std::stop_token& stop) {
    ProbeLimits limits;
    limits.busy = settings.busy;
    const Probe probe = readConverter(address, limits, stop);
    if (probe.kind != Probe::Kind::Converter)
        return probe.reason.isEmpty() ? QStringLiteral("not read") : probe.reason;
    if (settings.options.project && probe.image != image) {
        QStringList differing;
        for (const UserFieldDifference& field :
             userFieldDifferences(inspectImage(image), inspectImage(probe.image)))
            differing << differenceText(field, *settings.texts);
        differing << differingImageFields(image, probe.image, FieldsCompared::Fixed);
        return differing.isEmpty() ? QStringLiteral("the image differs")
                                   : differing.join(QStringLiteral("; "));
    }
    if (!settings.options.firmware || !settings.firmware)
        return std::nullopt;
    const tftp::TftpClient client({address, build::Updater_Port});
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
    if (!QFileInfo::exists(path))
        return std::optional<QByteArray>();
    QByteArray first;
    QByteArray second;
    if (const Status read = readRegularFile(path, MaxFirmwareFileBytes, first); !read.ok())
        return read;
    if (const Status read = readRegularFile(path, MaxFirmwareFileBytes, second); !read.ok())
        return read;
    if (first != second)
        return Status::failure(QStringLiteral("The firmware file %1 changed while it was read; "
                                              "nothing was sent.")
                                   .arg(QDir::toNativeSeparators(path)));
    return std::optional<QByteArray>(first);
}

} // namespace

bool reachedGoal(const ConverterOutcome& outcome) {
    return outcome.state == PlantState::Updated || outcome.state == PlantState::InStep;
}

Result<QString> takeRolloutFirmware(RolloutSettings& settings) {
    if (!settings.options.firmware && !settings.options.readFirmware)
        return QString();
    Result<std::optional<QByteArray>> firmware = readFirmwareOnce(settings.firmwarePath);
    if (!firmware.ok())
        return firmware.status();
    settings.firmware = std::move(firmware.value());
    if (settings.firmware)
        return QString();
    settings.options.firmware = settings.options.readFirmware = false;
    return QDir::toNativeSeparators(settings.firmwarePath);
}

Status somethingToSend(const UpdateOptions& options) {
    return options.firmware || options.project ? Status::success()
                                               : Status::refusal(text::PlantNothingToSend);
}

ConverterOutcome wouldUpdateConverter(const QByteArray& image, std::uint32_t address,
                                      const RolloutSettings& settings, std::stop_token stop) {
    if (!settings.changedOnly)
        return {PlantState::WouldUpdate, {}};
    const std::optional<QString> why = whyNotInStep(address, image, settings, stop);
    if (stop.stop_requested())
        return {PlantState::NotStarted, {}};
    return why ? ConverterOutcome{PlantState::WouldUpdate, *why}
               : ConverterOutcome{PlantState::InStep, {}};
}

ConverterOutcome updateConverter(const QString& projectDir, const QByteArray& image,
                                 std::uint32_t address, const RolloutSettings& settings,
                                 std::stop_token stop, const StepReport& step,
                                 const updater::BusyNotice& busy) {
    if (const Status checked = checkImageBytes(image); !checked.ok())
        return failed(messageOf(checked, *settings.texts));
    if (const Status saved = writeFileAtomically(bankBinPath(projectDir), image); !saved.ok())
        return failed(messageOf(saved, *settings.texts));
    const QString dotted = dottedText(address);
    const bool imageSent = settings.options.project;
    const auto knownToHold = [&](ConverterOutcome outcome) {
        outcome.image = ConverterOutcome::Image::Known;
        outcome.imageHeld = image;
        return outcome;
    };
    if (settings.changedOnly && !whyNotInStep(address, image, settings, stop))
        return imageSent ? knownToHold({PlantState::InStep, {}})
                         : ConverterOutcome{PlantState::InStep, {}};
    updater::RetryCount retries;
    // A converter restarting answers no ping either: asked again as a silent transfer is.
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
    if (ping != PingResult::DeviceFound) {
        const Status why = Status::failure(settings.texts->text(resultText(ping)));
        ConverterOutcome outcome =
            failed((pinged > 1 ? updater::stillAway(why, pinged) : why).error());
        outcome.retries = retries;
        return outcome;
    }
    UpdateRequest request;
    request.address = dotted;
    request.port = build::Updater_Port;
    request.options = settings.options;
    request.firmwarePath = settings.firmwarePath;
    request.imagePath = bankBinPath(projectDir);
    QString lastStep;
    int lastPercent = 0;
    QStringList sent;
    updater::UpdateReport report;
    report.step = [&](const QString& line) {
        lastStep = line;
        if (step)
            step(line, lastPercent);
    };
    report.progress = [&](int percent) {
        lastPercent = percent;
        if (step)
            step(lastStep, percent);
    };
    report.sent = [&sent](const QString& name) { sent << name; };
    report.busy = [&](const updater::BusyWait& wait) {
        retries.add(wait);
        if (busy)
            busy(wait);
    };
    const bool done =
        updater::runUpdate(request, dotted, report, stop,
                           settings.firmware ? &*settings.firmware : nullptr, &image, settings.busy,
                           settings.away) == updater::UpdateOutcome::Done;
    ConverterOutcome outcome = failed(lastStep);
    if (done)
        outcome = {PlantState::Updated, updater::retriesText(retries, *settings.texts)};
    // Stopped after a file went whole: the converter may well hold it, but nobody read it back.
    else if (stop.stop_requested() && !sent.isEmpty())
        outcome = {PlantState::WrittenNotVerified,
                   QStringLiteral("%1 sent, stopped before its read-back").arg(sent.join(", "))};
    outcome.retries = retries;
    if (done && settings.options.readProject)
        return knownToHold(outcome);
    if (imageSent)
        outcome.image = ConverterOutcome::Image::Unknown;
    return outcome;
}

} // namespace velmarix::fleet
