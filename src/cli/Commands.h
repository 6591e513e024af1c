#pragma once

#include "CliContext.h"

namespace velmarix::cli {

// Each command takes the arguments after its name and returns the exit code.
int runNew(CliContext& context, const QStringList& arguments);
int runList(CliContext& context, const QStringList& arguments);
int runSet(CliContext& context, const QStringList& arguments);
int runImage(CliContext& context, const QStringList& arguments);
int runInspect(CliContext& context, const QStringList& arguments);
int runGsd(CliContext& context, const QStringList& arguments);
int runLang(CliContext& context, const QStringList& arguments);
int runSettings(CliContext& context, const QStringList& arguments);

// The message the main window shows for a step without a valid configuration.
inline constexpr const char* ProjectNotValid = "Error! Project not Valid";

} // namespace velmarix::cli
