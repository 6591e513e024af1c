#pragma once

#include "session/ProgramState.h"

#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <optional>

namespace velmarix::cli {

enum ExitCode { Success = 0, Refused = 1, UsageError = 2 };

// What every command works with: the program folder's state in the active language, and the
// two output streams.
class CliContext {
public:
    explicit CliContext(const QString& root);

    ProgramState state;
    // What the start-up found wrong with Velmarix.xml, if anything.
    std::optional<QString> startupNotice;
    QTextStream out{stdout};
    QTextStream err{stderr};

    // Prints text `number` of the string table and returns Refused.
    int refuse(int number);
    int refuse(const QString& message);
    // Prints what `failure` says, in the active language, and returns Refused.
    int refuse(const Status& failure);
    int usage(const QString& message);

    // Parses a command's arguments; on a usage error prints it and returns false with `exitCode`
    // set, on --help prints the help and returns false with `exitCode` Success.
    bool parse(QCommandLineParser& parser, const QString& command, const QStringList& arguments,
               int& exitCode);

    // Makes the one NAME argument of `command` the active configuration. Returns the exit code
    // to stop with when there is not exactly one NAME or it names no configuration.
    std::optional<int> openProjectArgument(const QCommandLineParser& parser,
                                           const QString& command);

    // Before building from the active configuration's ParGen.xml: a file read as defaults is
    // warned about, and values the Set Communication dialog would refuse stop the build with its
    // message unless `force`. Returns the exit code to stop with.
    std::optional<int> checkParGenBeforeBuild(bool force);

    // Writes bytes to standard output as they are, after any text printed through `out`. The
    // driver checks at the end that everything arrived.
    void writeOut(const QByteArray& bytes);

    // Prints a warning on standard error.
    void warn(const QString& message);
};

} // namespace velmarix::cli
