/*
 * Runs one update of one converter over TFTP: the configuration image first, then the firmware,
 * each sent, read back and compared as the request's options say. The call operator of Run gets
 * the bytes, and `send` and `readBack` move them through one shared client, inside a retry wrapper
 * that asks a busy or silent converter again. The first failure ends the run, so a failed image
 * keeps the firmware from being sent. Every failure puts its reason on the step line last, and a
 * caller can take that last line as the reason.
 */
#include "deviceupdate/UpdateRun.h"

#include "common/BuildSettings.h"
#include "common/Ipv4Text.h"
#include "common/RegularFile.h"
#include "image/DeviceImage.h"
#include "tftp/TftpClient.h"

#include <QDir>
#include <QFileInfo>

namespace velmarix::updater {

namespace {

const QString kImageName = QString::fromLatin1(build::Device_Image_File);

// Only the wait for the first answer follows the caller's patience with a silent converter; the
// other limits keep the client's defaults.
tftp::ClientLimits clientLimits(const AwayRetry& away) {
    tftp::ClientLimits limits;
    limits.firstAnswer = away.firstAnswer;
    return limits;
}

// Holds references and pointers to the caller's arguments, so it must not outlive the call that
// made it. `step` and `progress` of the report are called unchecked and must be set; `busy` and
// `sent` may be left empty.
class Run {
public:
    Run(const UpdateRequest& request, const QString& address, const UpdateReport& report,
        std::stop_token stop, const QByteArray* firmware, const QByteArray* image,
        const BusyRetry& busy, const AwayRetry& away)
        : request_(request), report_(report), stop_(std::move(stop)), firmware_(firmware),
          image_(image), busy_(busy), away_(away),
          tftp_(tftp::Endpoint{dottedDecimalAddress(address).value_or(0), request.port},
                clientLimits(away)) {}

    UpdateOutcome operator()() {
        const UpdateOptions& options = request_.options;
        if (!options.firmware && !options.readFirmware && !options.project &&
            !options.readProject) {
            report_.step(QStringLiteral("Nothing to do: every option is off."));
            return UpdateOutcome::Done;
        }
        // Reading back alone needs the image too: it is what the device's bytes are compared with.
        // With only `readProject` on, nothing is sent.
        if (options.project || options.readProject) {
            // An image given is the one the configuration's checks built; the file is not read.
            report_.step(image_ ? QStringLiteral("Checking the configuration image (saved as %1)")
                                      .arg(QDir::toNativeSeparators(request_.imagePath))
                                : QStringLiteral("Checking the configuration image %1")
                                      .arg(QDir::toNativeSeparators(request_.imagePath)));
            QByteArray image;
            if (image_)
                image = *image_;
            else if (!ok(readRegularFile(request_.imagePath, Image_Size + 1, image)))
                return UpdateOutcome::Failed;
            // Checked whether it was given or read, and before the first transfer, so a bad image
            // ends the run with nothing sent, the firmware included.
            if (!ok(checkImageBytes(image)))
                return UpdateOutcome::Failed;
            if (options.project && !send(kImageName, image))
                return UpdateOutcome::Failed;
            if (options.readProject && !readBack(kImageName, image))
                return UpdateOutcome::Failed;
        }
        if (options.firmware || options.readFirmware) {
            const QString firmwareName = QString::fromLatin1(build::Updater_Sim_File);
            const QString shown = QDir::toNativeSeparators(request_.firmwarePath);
            QByteArray firmware;
            if (firmware_) {
                firmware = *firmware_;
            } else {
                // A missing firmware file is no failure: the run ends as Done, with the read-back
                // skipped as well, and an image sent above stays sent.
                if (!QFileInfo::exists(request_.firmwarePath)) {
                    report_.step(QStringLiteral("The firmware file %1 does not exist: firmware "
                                                "skipped.")
                                     .arg(shown));
                    return UpdateOutcome::Done;
                }
                report_.step(QStringLiteral("Reading the firmware file %1").arg(shown));
                if (!ok(readRegularFile(request_.firmwarePath, MaxFirmwareFileBytes, firmware)))
                    return UpdateOutcome::Failed;
            }
            if (options.firmware && !send(firmwareName, firmware))
                return UpdateOutcome::Failed;
            if (options.readFirmware && !readBack(firmwareName, firmware))
                return UpdateOutcome::Failed;
        }
        return UpdateOutcome::Done;
    }

private:
    // Puts the error on the step line before the caller returns, which is what makes the last line
    // of a failed run its reason.
    bool ok(const Status& status) {
        if (!status.ok())
            report_.step(status.error());
        return status.ok();
    }

    // `moved` learns that something of the transfer moved: silence after that is no silence
    // at its start.
    tftp::TransferProgress progress(bool& moved) {
        // Told once per percent, not once per block.
        return [this, &moved, shown = -1](qint64 done, qint64 total) mutable {
            moved = true;
            const int percent = total > 0 ? static_cast<int>(done * 100 / total) : shown;
            if (percent != shown)
                report_.progress(shown = percent);
            return true;
        };
    }

    // Each wait for a busy or silent converter, on the run's lines: what waits, and how long.
    BusyNotice told(const QString& what) {
        return [this, what](const BusyWait& wait) {
            report_.step(QStringLiteral("%1: the converter at %2 is %3")
                             .arg(what, tftp_.where(), busyWaitText(wait)));
            if (report_.busy)
                report_.busy(wait);
        };
    }

    bool send(const QString& name, const QByteArray& bytes) {
        report_.step(QStringLiteral("Sending %1 (%2 bytes) to %3")
                         .arg(name)
                         .arg(bytes.size())
                         .arg(tftp_.where()));
        // Set back after the line that names the file, so a listener that pairs the percent with
        // the last line does not keep the 100 of the transfer before.
        report_.progress(0);
        // Each try makes a new progress callback, so after a retry the percents are told from the
        // start again.
        if (!ok(whileBusyOrAway(
                busy_, away_, stop_, told(QStringLiteral("Sending %1").arg(name)),
                [&](bool& moved) { return tftp_.put(name, bytes, progress(moved), stop_); })))
            return false;
        // Reached only when the whole put succeeded, and before any read-back, so a run stopped in
        // between still lets the caller know which file went out.
        if (report_.sent)
            report_.sent(name);
        report_.progress(100);
        report_.step(QStringLiteral("Sent %1.").arg(name));
        return true;
    }

    bool readBack(const QString& name, const QByteArray& expected) {
        report_.step(QStringLiteral("Reading %1 back from %2").arg(name, tftp_.where()));
        report_.progress(0);
        // A little more than expected, so a longer file on the device shows as different.
        const Result<QByteArray> read =
            whileBusyOrAway(busy_, away_, stop_, told(QStringLiteral("Reading %1 back").arg(name)),
                            [&](bool& moved) {
                                return tftp_.get(name, expected.size() + 1, progress(moved), stop_);
                            });
        if (!ok(read.status()))
            return false;
        report_.progress(100);
        // Length and content both count. One changed byte in a 2048-byte image fails here with the
        // line saying 2048 bytes read, 2048 expected; a failed read has already returned above
        // with its own error.
        if (read.value() != expected) {
            report_.step(QStringLiteral("%1 on the device differs from the file sent (%2 bytes "
                                        "read, %3 expected).")
                             .arg(name)
                             .arg(read.value().size())
                             .arg(expected.size()));
            return false;
        }
        report_.step(QStringLiteral("%1 on the device is equal to the file.").arg(name));
        return true;
    }

    const UpdateRequest& request_;
    const UpdateReport& report_;
    std::stop_token stop_;
    // Not owned. Null means that the firmware file is read by the run; `image_` works the same way
    // for the image file.
    const QByteArray* firmware_;
    const QByteArray* image_;
    const BusyRetry& busy_;
    const AwayRetry& away_;
    tftp::TftpClient tftp_;
};

} // namespace

UpdateOutcome runUpdate(const UpdateRequest& request, const QString& address,
                        const UpdateReport& report, std::stop_token stop,
                        const QByteArray* firmware, const QByteArray* image, const BusyRetry& busy,
                        const AwayRetry& away) {
    return Run(request, address, report, std::move(stop), firmware, image, busy, away)();
}

} // namespace velmarix::updater
