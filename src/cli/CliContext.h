#pragma once

#include "common/ProgramState.h"

#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <QTextStream>

namespace velmarix::cli {

enum ExitCode { Success = 0, Refused = 1, UsageError = 2 };

// What every command works with: the program folder's state in the active language, and the
// two output streams.
class CliContext {
public:
    explicit CliContext(const QString& root);

    ProgramState state;
    QTextStream out{stdout};
    QTextStream err{stderr};

    // Prints text `number` of the string table and returns Refused.
    int refuse(int number);
    int refuse(const QString& message);
    int usage(const QString& message);

    // Parses a command's arguments; on a usage error prints it and returns false with `exitCode`
    // set, on --help prints the help and returns false with `exitCode` Success.
    bool parse(QCommandLineParser& parser, const QString& command, const QStringList& arguments,
               int& exitCode);

    // The active configuration's folder for `name`, when it is a configuration.
    bool openProject(const QString& name);
};

} // namespace velmarix::cli
