#pragma once

#include "common/Status.h"
#include "deviceupdate/BusyRetry.h"
#include "deviceupdate/UpdateRun.h"
#include "fleet/ConverterProbe.h"
#include "fleet/Journal.h"
#include "plant/PlantState.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>

// A converter change as the history records it, for every path that writes a converter: the
// rollout's (ConverterUpdate) and the updater program's (runRecordedUpdate).
namespace velmarix::fleet {

// Which history a change goes to and what it names.
struct ChangeRecording {
    std::shared_ptr<Journal> journal;
    QString runId;
    QString configuration;
    std::optional<qint64> restores; // a restore: the entry whose "before" it puts back
    std::uint16_t port = 0;         // the converter's TFTP port; 0 for the product's
    updater::BusyRetry busy;
    updater::AwayRetry away{.retries = 0}; // the read before, of a converter restarting
    // What the caller read of the converter just before (rollout --changed compares it): not
    // read again.
    std::optional<ConverterBefore> known;
};

// What a read of the converter says it holds, as the history records it.
ConverterBefore beforeOf(const Probe& probe);

// Reads what the converter at `address` holds and records the change's first entry, with what
// will be sent (`image`, `firmware`: nothing when not sent); the entry is on disk when this
// returns. A failure means nothing may be sent. Stopped while reading: nothing, nothing recorded.
// A busy converter is asked again as `recording.busy` says; `told` hears each wait, worded.
Result<std::optional<qint64>> recordChangeStart(
    const ChangeRecording& recording, std::uint32_t address, const QByteArray* image,
    const QByteArray* firmware, const std::stop_token& stop,
    const std::function<void(const QString& line, const updater::BusyWait&)>& told = {},
    ConverterBefore* recorded = nullptr); // learns the "before" the entry names

// Records how change `change` ended: `sent` the files that went whole, `readBack` the image
// read back after, when it was.
Status recordChangeEnd(const ChangeRecording& recording, qint64 change, std::uint32_t address,
                       PlantState state, const QString& reason, const QStringList& sent,
                       const QByteArray* image, const QByteArray* firmware,
                       const std::optional<QByteArray>& readBack);

// The updater program's update (Update Device, `velmarix-cli update`): the image and firmware
// files read once, the change recorded, then exactly those bytes sent, then its end recorded.
// Without a journal, runUpdate as it stands.
updater::UpdateOutcome runRecordedUpdate(const UpdateRequest& request, const QString& address,
                                         const updater::UpdateReport& report,
                                         const ChangeRecording& recording,
                                         std::stop_token stop = {});

// The data folder an updater call's image file lies in (DATA/PROJECTS/NAME/bin/bank.bin), for
// a call that names none; nothing when the image lies elsewhere.
std::optional<QString> dataFolderOfImage(const QString& imagePath);

} // namespace velmarix::fleet
