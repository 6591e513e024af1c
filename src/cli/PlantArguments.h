#pragma once

#include "common/Status.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <optional>

namespace velmarix {
struct PlanCheckOptions;
}

namespace velmarix::fleet {
struct PlantPlan;
}

namespace velmarix::cli {

class CliContext;
enum class ExitCode;

// Prints each refusal of the plan on standard error, with its line; true when there were any.
bool printRefusals(CliContext& context, const fleet::PlantPlan& plan);
// With --json, the same refusals as rows on standard output (`refused`, with the line, the
// configuration, the whole-plan rule when it is one and the reason, as batch gives them), then
// the summary: nothing was done.
void printRefusalsJson(CliContext& context, const fleet::PlantPlan& plan);

// What lets a plan the whole-plan checks refuse go ahead (batch, rollout): --allow-same-names,
// --gsd-changed; and the checks' options they set, the byte counts compared with the last GSD
// file the history of `dirData` records for each configuration.
const QCommandLineOption& allowSameNamesOption();
const QCommandLineOption& gsdChangedOption();
PlanCheckOptions planCheckOptionsFrom(const QCommandLineParser& parser, const QString& dirData);

// After printRefusals: the hints of the plan's whole-plan problems that an option lets pass,
// then "Problems in the plan: N; nothing was sent." (or `nothingDone` when there were no such
// problems but other refusals).
void printPlanEnd(CliContext& context, const fleet::PlantPlan& plan, const QString& nothingDone);

// The exit code to stop with, having said why, when the system gives this user no way to send
// an echo request; nothing when it does.
std::optional<ExitCode> refuseWithoutEcho(CliContext& context);

// How many converters or addresses `option` (--parallel) asks for at once, from 1 to `most`;
// a failure says what it takes.
Result<int> parallelFrom(const QCommandLineParser& parser, const QCommandLineOption& option,
                         int most);

} // namespace velmarix::cli
