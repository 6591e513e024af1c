#pragma once

#include "cli/Command.h"
#include "common/Status.h"
#include "platform/StandardStream.h"
#include "session/Session.h"

#include <QCommandLineParser>
#include <QString>
#include <QTextStream>
#include <optional>

namespace velmarix::cli {

// What every command works with: the program folder's state in the active language, and the
// program's two output streams.
class CliContext {
public:
    CliContext(const QString& root, platform::StandardStreams& streams);

    ProgramState state;
    // What the start-up read from Velmarix.xml and found wrong with it, if anything.
    Startup startup;
    QTextStream& out;
    QTextStream& err;

    // Prints text `number` of the string table and returns Refused.
    ExitCode refuse(int number);
    ExitCode refuse(const QString& message);
    // The message of the last refusal, for a command that reports it as JSON too.
    QString lastRefusal;
    // Prints what `failure` says, in the active language, and returns Refused.
    ExitCode refuse(const Status& failure);
    ExitCode usage(const QString& message);
    // Prints a warning on standard error.
    void warn(const QString& message);

    // Makes the NAME argument the active configuration. Returns the exit code to stop with when
    // it names no configuration.
    std::optional<ExitCode> openProjectArgument(const QCommandLineParser& parser);

    // Before building from the active configuration's ParGen.xml: a file read as defaults is
    // warned about, and values the Set Communication dialog would refuse stop the build with its
    // message unless `force`. Returns the exit code to stop with.
    std::optional<ExitCode> checkParGenBeforeBuild(bool force);

    // Builds the active configuration's image after those checks and writes it to `path`.
    // Returns the exit code to stop with.
    std::optional<ExitCode> writeImage(const QString& path, bool force);

    // Before sending: the active configuration's image written to `path` only when the
    // configuration is fit to be sent (readSendableConfiguration: its ParGen.xml there, every
    // value read, none the dialog refuses), the image built from the one reading checked.
    // `force` sends what the file holds, defaults and all, as writeImage builds it, saying so.
    // Returns the exit code to stop with.
    std::optional<ExitCode> writeImageToSend(const QString& path, bool force);

    // Writes bytes (a JSON document, a language file) to standard output as they are, after any
    // text printed through `out`. A terminal is given them only when they are UTF-8 text, as its
    // letters; anything else is refused there. The driver checks at the end that everything
    // arrived.
    ExitCode writeOut(const QByteArray& bytes);

private:
    platform::StandardStreamDevice& outDevice_;
    // Make_Bin from the active configuration's file as it stands, saved to `path`.
    std::optional<ExitCode> buildImage(const QString& path);
};

} // namespace velmarix::cli
