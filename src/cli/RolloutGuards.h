#pragma once

// rollout's guards of the plant: --stages, --max-failures, --restore-on-failure.

#include "common/Status.h"
#include "fleet/RolloutWork.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QJsonObject>
#include <QString>
#include <vector>

namespace velmarix {
class LangStrings;
}

namespace velmarix::cli {

QList<QCommandLineOption> rolloutGuardOptions();

// The guards asked for into `settings`, for a plan of `targets` converters: stages that do not
// parse, or leave converters without a stage, are refused (worded by `texts`).
Status rolloutGuardsFrom(const QCommandLineParser& parser, int targets, const LangStrings& texts,
                         fleet::RolloutSettings& settings);

// For the summary, when the rollout ran in stages: {"stages", "max_failures", "completed" (the
// stages that ran to their end), and when one stopped it, "stopped_at", "failures",
// "not_started"}; empty otherwise.
QJsonObject stageJson(const fleet::RolloutWork& work);
// How the restores went: {"restored", "restore_failed", "not_restored"}; as text
// "; 1 restored, 1 restore failed" (nothing without restores).
QJsonObject restoreCounts(const std::vector<fleet::ConverterOutcome>& outcomes);
QString restoreCountsText(const std::vector<fleet::ConverterOutcome>& outcomes);
// The row's restore for its JSON line: nothing without one.
void addRestore(QJsonObject& row, const fleet::ConverterOutcome& outcome);

} // namespace velmarix::cli
