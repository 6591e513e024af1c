#pragma once

#include "fleet/ConverterUpdate.h"

#include <QJsonObject>
#include <QString>
#include <cstdint>
#include <stop_token>

namespace velmarix {
class LangStrings;
}

namespace velmarix::fleet {

// Whether a rollout's converter was left changed by a failed update: its image may have
// changed (bank.bin went, in part or whole) but is not known to be the one sent.
bool leftChanged(const ConverterOutcome& outcome);

// With settings.restoreOnFailure, a converter leftChanged gets back the image the history
// recorded it held before the change (restoreConverter: read back and compared, recorded as a
// restore of that change); the outcome's restore says how that went, its reason ends with it,
// and what it is known to hold follows. A before that is unknown, a rollout stopped (`stopped`)
// or no history: not restored, and why. Any other outcome is returned as it is.
ConverterOutcome restoreAfterFailure(ConverterOutcome outcome, const QString& configuration,
                                     std::uint32_t address, const RolloutSettings& settings,
                                     bool stopped, std::stop_token stop,
                                     const StepReport& step = {});

// "restored: …", "restore failed: …", "not restored: …" (texts 690 to 692).
QString restoreText(const ConverterOutcome::Restore& restore, qint64 change,
                    const LangStrings& texts);
// For machine output: {"state": "restored" | "restore_failed" | "not_restored", "reason",
// "entry" (the restore's history entry), "restores" (the change's)}.
QJsonObject restoreJson(const ConverterOutcome& outcome);

} // namespace velmarix::fleet
