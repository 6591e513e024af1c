#pragma once

#include "common/Status.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <optional>

namespace velmarix::fleet {
struct PlantPlan;
}

namespace velmarix::cli {

class CliContext;
enum class ExitCode;

// Prints each refusal of the plan on standard error, with its line; true when there were any.
bool printRefusals(CliContext& context, const fleet::PlantPlan& plan);

// The exit code to stop with, having said why, when the system gives this user no way to send
// an echo request; nothing when it does.
std::optional<ExitCode> refuseWithoutEcho(CliContext& context);

// How many converters or addresses `option` (--parallel) asks for at once, from 1 to `most`;
// a failure says what it takes.
Result<int> parallelFrom(const QCommandLineParser& parser, const QCommandLineOption& option,
                         int most);

} // namespace velmarix::cli
