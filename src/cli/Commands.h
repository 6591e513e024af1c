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

} // namespace velmarix::cli
