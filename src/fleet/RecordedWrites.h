#pragma once

#include "common/Status.h"
#include "fleet/Journal.h"
#include "pargen/ParGenFile.h"
#include "plant/PlanChecks.h"

#include <QJsonArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace velmarix {
class LangStrings;
}

// Record, then write: the one home for configuration and GSD writes (new, set, batch, pull,
// gsd, the dialog's OK, step 3). The journal entry and the file write cannot be one atomic
// step, so the entries go first; a write that then fails is followed by a `write_failed` entry
// naming each one (docs/history.md).
namespace velmarix::fleet {

// The settings that differ from `before` to `after`, one {"setting", "from", "to"} a setting
// (the batch columns' names; a number as a number, an address as dotted text, no gateway as
// null). Without `before` (a new configuration) every setting is one, from null.
QJsonArray settingChanges(const std::optional<ParGenFields>& before, const ParGenFields& after);

// A configuration's write: its settings from what `fileParGen` holds now (nothing when it
// holds none that can be read) to `after`.
ConfigurationWrite configurationWriteOf(const QString& fileParGen, const QString& configuration,
                                        const ParGenFields& after, const QString& how);

// A GSD file's write: `text` as it will stand at `path`, for the master's `lengths` (recorded
// as the configuration's bytes in and out).
GsdWrite gsdWriteOf(const QString& configuration, const QString& path, const QByteArray& text,
                    const GsdLengths& lengths);

// What one command or window writes at once.
struct RecordedWrites {
    QList<ConfigurationWrite> configurations;
    QList<GsdWrite> gsdFiles;
};

// Where a program's writes are recorded: the journal in the data folder's HISTORY/.
struct WriteRecorder {
    QString dirData;
    QString program; // "velmarix-cli", "Velmarix"
    const LangStrings& texts;

    // Records every entry of `writes`, then runs `write`. When the journal cannot take them
    // (a link, a FIFO, a folder, a line too long, a full disk) `write` is not run and the
    // refusal (text 526) names what was not written and why. When `write` then fails, a
    // `write_failed` entry follows each entry recorded, and the write's own failure is given.
    Status recordThenWrite(const RecordedWrites& writes,
                           const std::function<Status()>& write) const;
};

// A new configuration `name` in `dirProjects`, as `velmarix-cli new` and the Create New
// Configuration window make one: the name refused before anything is recorded (as it would be
// after), then recorded (holding no settings yet, its entry names none), then its folder made.
Status createRecordedConfiguration(const WriteRecorder& recorder, const QString& dirProjects,
                                   const QString& name);

// The last GSD file written for each configuration, as the plan checks compare it: the journal
// of `dirData` read once, when first asked; a write that failed does not count. A journal that
// cannot be read gives nothing to compare with (a rollout refuses it when it records).
LastGsdLookup lastGsdLookup(const QString& dirData);

} // namespace velmarix::fleet
