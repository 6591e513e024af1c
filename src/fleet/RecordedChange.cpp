/*
 * Puts a journal entry before and after a change of a converter, so the history can tell what was
 * there, what went and how it ended. The start entry holds what the converter held before, taken
 * from the caller or read over the network, and its id is what the end entry refers to.
 * runRecordedUpdate takes the whole path: it loads the files, records the start, sends the loaded
 * bytes and records the end. The order matters, because nothing may be sent until the start entry
 * has been accepted.
 */
#include "fleet/RecordedChange.h"

#include "common/BuildSettings.h"
#include "common/Ipv4Text.h"
#include "common/RegularFile.h"
#include "fleet/ConverterProbe.h"
#include "fleet/Journal.h"
#include "image/DeviceImage.h"

#include <QDir>
#include <QFileInfo>

namespace velmarix::fleet {

namespace {

// What the converter holds now, read back before it is changed.
ConverterBefore
readBefore(std::uint32_t address, const ChangeRecording& recording, const std::stop_token& stop,
           const std::function<void(const QString& line, const updater::BusyWait&)>& told) {
    ProbeLimits limits;
    limits.busy = recording.busy;
    limits.away = recording.away;
    // A converter that may be restarting is given as long to answer as its transfers are.
    if (recording.away.retries > 0)
        limits.firstAnswer = recording.away.firstAnswer;
    // Port 0 leaves the default port of ProbeLimits in place; the wait message below takes its
    // port from `limits`, so it names the one in use either way.
    if (recording.port != 0)
        limits.port = recording.port;
    const Probe probe = readConverter(address, limits, stop, [&](const updater::BusyWait& wait) {
        if (told)
            told(QStringLiteral("Reading %1 before the change: the converter at %2:%3 is %4")
                     .arg(QString::fromLatin1(build::Device_Image_File), dottedText(address))
                     .arg(limits.port)
                     .arg(updater::busyWaitText(wait)),
                 wait);
    });
    return beforeOf(probe);
}

} // namespace

// The image's size is tested before the probe's kind: exactly Image_Size bytes count as read,
// whatever the kind says. A shorter or longer image is dropped and does not reach the history. In
// the last case the kind keeps its initial value and the reason is never left empty.
ConverterBefore beforeOf(const Probe& probe) {
    ConverterBefore before;
    if (probe.image.size() == Image_Size) {
        before.kind = ConverterBefore::Kind::Read;
        before.image = probe.image;
    } else if (probe.kind == Probe::Kind::New) {
        before.kind = ConverterBefore::Kind::None; // "file not found": it holds no image
        before.reason = probe.reason;
    } else {
        before.reason = probe.reason.isEmpty() ? QStringLiteral("not read") : probe.reason;
    }
    return before;
}

Result<std::optional<qint64>>
recordChangeStart(const ChangeRecording& recording, std::uint32_t address, const QByteArray* image,
                  const QByteArray* firmware, const std::stop_token& stop,
                  const std::function<void(const QString& line, const updater::BusyWait&)>& told,
                  ConverterBefore* recorded) {
    // There are three results: an id when the entry was taken, a success without an id when a stop
    // came first, and a failure when the journal refused. Callers must tell the last two apart,
    // though neither allows anything to be sent.
    ChangeStart start;
    start.rollout = recording.runId;
    start.address = dottedText(address);
    start.configuration = recording.configuration;
    start.before = recording.known ? *recording.known : readBefore(address, recording, stop, told);
    // A stop that came while it was read (the first Ctrl-C starts nothing new): the converter is
    // not touched.
    if (stop.stop_requested() || recording.busy.noNewTry.stop_requested())
        return std::optional<qint64>();
    if (image)
        start.image = *image;
    start.firmware = firmware;
    start.restores = recording.restores;
    const Result<qint64> entry = recording.journal->recordChangeStart(start);
    if (!entry.ok())
        return entry.status();
    // Set only once the journal has taken the entry, so after a stop or a failure the caller's
    // value is as it was.
    if (recorded)
        *recorded = start.before;
    return std::optional<qint64>(entry.value());
}

Status recordChangeEnd(const ChangeRecording& recording, qint64 change, std::uint32_t address,
                       PlantState state, const QString& reason, const QStringList& sent,
                       const QByteArray* image, const QByteArray* firmware,
                       const std::optional<QByteArray>& readBack) {
    ChangeEnd end;
    end.change = change;
    end.rollout = recording.runId;
    end.address = dottedText(address);
    end.configuration = recording.configuration;
    end.state = state;
    end.reason = reason;
    // A hash is recorded only for a file named in `sent`. If an update was to send image and
    // firmware but broke off after the image, imageSent is set and firmwareSent stays empty.
    if (image && sent.contains(QString::fromLatin1(build::Device_Image_File)))
        end.imageSent = sha256Hex(*image);
    if (firmware && sent.contains(QString::fromLatin1(build::Updater_Sim_File)))
        end.firmwareSent = sha256Hex(*firmware);
    if (readBack)
        end.imageReadBack = sha256Hex(*readBack);
    const Result<qint64> recorded = recording.journal->recordChangeEnd(end);
    return recorded.ok() ? Status::success() : recorded.status();
}

updater::UpdateOutcome runRecordedUpdate(const UpdateRequest& request, const QString& address,
                                         const updater::UpdateReport& report,
                                         const ChangeRecording& recording, std::stop_token stop) {
    if (!recording.journal)
        return updater::runUpdate(request, address, report, stop, nullptr, nullptr, recording.busy);
    // The probe and the entries work on the numeric address, so a text that is not dotted decimal
    // ends here, before a file is opened or an entry made.
    const std::optional<std::uint32_t> numeric = dottedDecimalAddress(address);
    if (!numeric) {
        report.step(QStringLiteral("%1 is no dotted address; nothing was sent.").arg(address));
        return updater::UpdateOutcome::Failed;
    }
    // Read once here, so the history names exactly what goes.
    QByteArray image;
    QByteArray firmware;
    // The image is also loaded when it is only to be read back, without being sent.
    const bool withImage = request.options.project || request.options.readProject;
    // A firmware file that does not exist is no error at this point: its bytes are not loaded and
    // the start entry names no firmware.
    const bool withFirmware = (request.options.firmware || request.options.readFirmware) &&
                              QFileInfo::exists(request.firmwarePath);
    // Both files are loaded before the journal is touched, so one that cannot be read ends the
    // update with no entry to close.
    for (const auto& [wanted, path, bytes, limit] :
         {std::tuple{withImage, request.imagePath, &image, qint64(Image_Size + 1)},
          std::tuple{withFirmware, request.firmwarePath, &firmware, MaxFirmwareFileBytes}}) {
        if (!wanted)
            continue;
        if (const Status read = readRegularFile(path, limit, *bytes); !read.ok()) {
            report.step(read.error());
            return updater::UpdateOutcome::Failed;
        }
    }
    // These two pointers say what the history names as sent. They are null for a file that was
    // loaded for reading back alone, while runUpdate below still gets its bytes.
    const QByteArray* imageSent = request.options.project ? &image : nullptr;
    const QByteArray* firmwareSent = withFirmware && request.options.firmware ? &firmware : nullptr;
    const Result<std::optional<qint64>> change =
        recordChangeStart(recording, *numeric, imageSent, firmwareSent, stop,
                          [&](const QString& line, const updater::BusyWait& wait) {
                              report.step(line);
                              if (report.busy)
                                  report.busy(wait);
                          });
    if (!change.ok()) {
        report.step(QStringLiteral("The history cannot record this change (%1); nothing was "
                                   "sent to the converter.")
                        .arg(change.error()));
        return updater::UpdateOutcome::Failed;
    }
    if (!change.value())
        return updater::UpdateOutcome::Failed; // stopped before anything was sent
    QStringList sent;
    QString lastStep;
    // The caller's report is copied and two of its callbacks wrapped, to collect the files that
    // went and the last line told. `report.step` is called unchecked and must be set; `sent` and
    // `busy` may be empty.
    updater::UpdateReport heard = report;
    heard.sent = [&](const QString& name) {
        sent << name;
        if (report.sent)
            report.sent(name);
    };
    heard.step = [&](const QString& line) {
        // If the update does not end as Done, this line becomes the reason in the end entry.
        lastStep = line;
        report.step(line);
    };
    const updater::UpdateOutcome outcome =
        updater::runUpdate(request, address, heard, stop, withFirmware ? &firmware : nullptr,
                           withImage ? &image : nullptr, recording.busy);
    const bool done = outcome == updater::UpdateOutcome::Done;
    // A stop after at least one whole file leaves the converter written but unchecked. A stop
    // before the first whole file is Failed, and so is an error without a stop, even when the
    // image had already gone.
    const PlantState state = done ? PlantState::Updated
                             : stop.stop_requested() && !sent.isEmpty()
                                 ? PlantState::WrittenNotVerified
                                 : PlantState::Failed;
    // The converter has already been dealt with here, so a journal that refuses the end entry is
    // reported as a step and does not alter the outcome. After a Done with readProject, the loaded
    // image is recorded as the one read back.
    if (const Status recorded = recordChangeEnd(
            recording, *change.value(), *numeric, state, done ? QString() : lastStep, sent,
            imageSent, firmwareSent,
            done && request.options.readProject ? std::optional<QByteArray>(image) : std::nullopt);
        !recorded.ok())
        report.step(QStringLiteral("The history did not record how the change ended (%1): it "
                                   "shows its outcome as unknown.")
                        .arg(recorded.error()));
    return outcome;
}

std::optional<QString> dataFolderOfImage(const QString& imagePath) {
    const QFileInfo image(imagePath);
    QDir folder = image.absoluteDir(); // bin
    // Each cdUp moves `folder`, so the tests depend on their left-to-right order. For
    // /data/PROJECTS/Line1/bin/bank.bin the folder starts as bin, two steps up reach PROJECTS, and
    // one more gives /data. A different name at either test, or a step up that fails, gives
    // nothing.
    if (folder.dirName() != QLatin1String("bin") || !folder.cdUp() || !folder.cdUp() ||
        folder.dirName() != QLatin1String("PROJECTS") || !folder.cdUp())
        return std::nullopt;
    return folder.absolutePath();
}

} // namespace velmarix::fleet
