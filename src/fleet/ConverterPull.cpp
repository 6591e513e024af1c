/*
 * Makes a configuration folder from the image a converter serves. The read, the station name check
 * and the check for fields that cannot be rebuilt all come before the write, so a refusal leaves
 * the folder as it was; `made` carries the reason.
 */
#include "fleet/ConverterPull.h"

#include "common/Ipv4Text.h"
#include "fleet/RecordedWrites.h"
#include "pargen/StationName.h"
#include "plant/PulledConfigurationFiles.h"
#include "projects/ProjectFolders.h"

#include <QFileInfo>

namespace velmarix::fleet {

ConverterPull pullConverter(std::uint32_t address, const QString& projectDir,
                            bool takeFieldsNotRebuilt, std::stop_token stop,
                            const WriteRecorder* recorder) {
    ConverterPull pull;
    ProbeLimits limits;
    // More patient than a probe's default of 2000 ms for the first answer.
    limits.firstAnswer = std::chrono::seconds(5);
    pull.probe = readConverter(address, limits, std::move(stop));
    const Probe& probe = pull.probe;
    if (probe.kind != Probe::Kind::Converter) {
        pull.made = Status::failure((probe.kind == Probe::Kind::Busy
                                         ? QStringLiteral("The converter at %1 was not read: %2")
                                         : QStringLiteral("No converter at %1: %2"))
                                        .arg(dottedText(address), probe.reason.isEmpty()
                                                                      ? QStringLiteral("stopped")
                                                                      : probe.reason));
        return pull;
    }
    pull.pulled = pullConfiguration(probe.image);
    if (const Status clean = checkStationNameHasNoControls(pull.pulled.fields.stationName);
        !clean.ok()) {
        pull.made = Status::failure(QStringLiteral("Nothing was made: %1").arg(clean.error()));
        return pull;
    }
    // The flag sets this refusal apart from the others: a caller can repeat the pull with
    // `takeFieldsNotRebuilt` set, which would not help against a failed read or a bad name.
    if (!pull.pulled.fieldsNotRebuilt.isEmpty() && !takeFieldsNotRebuilt) {
        pull.refusedForFields = true;
        pull.made = Status::failure(
            QStringLiteral("The converter's image holds fields a configuration cannot give "
                           "back: %1.")
                .arg(pull.pulled.fieldsNotRebuilt.join(QStringLiteral(", "))));
        return pull;
    }
    // One write for both paths below; a recorder gets it as a callback because the history entry
    // has to come first.
    const auto write = [&] {
        return writePulledConfiguration(projectDir, pull.pulled, probe.image);
    };
    pull.made =
        recorder
            ? recorder->recordThenWrite(
                  {{configurationWriteOf(parGenPath(projectDir), QFileInfo(projectDir).fileName(),
                                         pull.pulled.fields, QStringLiteral("pull"))},
                   {}},
                  write)
            : write();
    return pull;
}

} // namespace velmarix::fleet
