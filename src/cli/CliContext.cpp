/*
 * Gives the commands their session state, their messages and the steps that turn the active
 * configuration into an image file. openProjectArgument chooses the configuration; the checking
 * and writing methods then work on the ParGen.xml that state names. Steps that return an optional
 * exit code use an empty one for "go on", so a command returns at once when there is a value.
 * Every form of refuse ends in the one taking a string, which also fills lastRefusal.
 */
#include "cli/CliContext.h"

#include "common/AtomicFile.h"
#include "localisation/LangStrings.h"
#include "pargen/EnteredFields.h"
#include "pargen/ParGenChecks.h"
#include "pargen/ParGenFile.h"
#include "pargen/SendableConfiguration.h"
#include "projects/ProjectFolders.h"
#include "session/Session.h"
#include "steps/DeviceImageUnit.h"

#include <QFileInfo>
#include <QStringDecoder>

namespace velmarix::cli {

// Members are initialised in the order the class declares them, so state is built before
// openSession is given it. Declaring startup ahead of state would break this.
CliContext::CliContext(const QString& root, platform::StandardStreams& streams)
    // Reading commands leave the program folder as they found it.
    : startup(openSession(state, root, SessionOptions{false, {}})), out(streams.out),
      err(streams.err), outDevice_(streams.outDevice()) {}

ExitCode CliContext::refuse(int number) {
    return refuse(Status::refusal(number));
}

ExitCode CliContext::refuse(const Status& failure) {
    return refuse(messageOf(failure, state.Lang_Strings));
}

ExitCode CliContext::refuse(const QString& message) {
    lastRefusal = message;
    err << message << Qt::endl;
    return ExitCode::Refused;
}

// Unlike refuse, this leaves lastRefusal as it was.
ExitCode CliContext::usage(const QString& message) {
    err << "velmarix-cli: " << message << Qt::endl << "Try 'velmarix-cli --help'." << Qt::endl;
    return ExitCode::UsageError;
}

void CliContext::warn(const QString& message) {
    err << "velmarix-cli: warning: " << message << Qt::endl;
}

ExitCode CliContext::writeOut(const QByteArray& bytes) {
    // The bytes go straight to the device, past the text stream's buffer. Without this flush, text
    // printed earlier could come out after them.
    out.flush();
    if (platform::isTerminal(outDevice_.descriptor())) {
        // Bytes that are not text would reach a console only through a conversion that
        // changes them, and a terminal only as noise.
        QStringDecoder utf8(QStringDecoder::Utf8);
        // The text itself is not needed: decoding is done for the error flag it sets.
        [[maybe_unused]] const QString text = utf8.decode(bytes);
        if (utf8.hasError())
            return refuse(QStringLiteral("Standard output is a terminal, and these bytes are "
                                         "not text: redirect it to a file."));
    }
    // A failed write is kept by the device, for the driver's check.
    outDevice_.write(bytes);
    return ExitCode::Success;
}

std::optional<ExitCode> CliContext::openProjectArgument(const QCommandLineParser& parser) {
    const QString name = parser.positionalArguments().value(0);
    if (!projectFolderExists(state.Dir_Projects, name))
        return refuse(QString::fromLatin1(ProjectNotValidMessage));
    state.setActiveProject(name);
    return std::nullopt;
}

// An unreadable file stops the build even with force, and ignored values are warned about either
// way; force skips just the check of the values that were read.
std::optional<ExitCode> CliContext::checkParGenBeforeBuild(bool force) {
    const Result<ParGenReading> read = readParGenForDialog(state.File_ParGen());
    if (!read.ok())
        return refuse(read.status());
    if (read->valuesIgnored)
        warn(valuesIgnoredReason(state.File_ParGen()));
    if (force)
        return std::nullopt;
    if (const Status checked = Controllo_Dati(read->fields); !checked.ok()) {
        // The precise message goes to err directly, so lastRefusal holds the general sentence that
        // follows.
        err << messageOf(checked, state.Lang_Strings) << Qt::endl;
        return refuse(QStringLiteral("ParGen.xml holds values the Set Communication dialog "
                                     "refuses; use --force to build from them anyway."));
    }
    return std::nullopt;
}

// A fit configuration is saved from the image that came with the check, with no second reading.
// Otherwise a file that exists but cannot be read is refused, and what is left depends on force. A
// missing ParGen.xml passes the exists test, so force can still build an image for it.
std::optional<ExitCode> CliContext::writeImageToSend(const QString& path, bool force) {
    const Result<SendableConfiguration> sendable = readSendableConfiguration(state.File_ParGen());
    if (sendable.ok()) {
        if (const Status saved = writeFileAtomically(path, sendable->image); !saved.ok())
            return refuse(saved);
        return std::nullopt;
    }
    // A file that cannot be read at all is no better with --force.
    if (QFileInfo::exists(state.File_ParGen()) && !readParGenForDialog(state.File_ParGen()).ok())
        return refuse(sendable.status());
    if (force) {
        warn(messageOf(sendable.status(), state.Lang_Strings));
        return buildImage(path);
    }
    err << messageOf(sendable.status(), state.Lang_Strings) << Qt::endl;
    // A value the dialog refuses and a configuration that would go out as defaults need different
    // advice, though both stop here with Refused.
    return refuse(fieldRefused(sendable.status())
                      ? QStringLiteral("ParGen.xml holds values the Set Communication dialog "
                                       "refuses; nothing was sent (use --force to send them "
                                       "anyway).")
                      : QStringLiteral("Nothing was sent; use --force to send the defaults "
                                       "anyway."));
}

std::optional<ExitCode> CliContext::writeImage(const QString& path, bool force) {
    if (const std::optional<ExitCode> stop = checkParGenBeforeBuild(force))
        return stop;
    return buildImage(path);
}

// The image is built in memory first, so a failed build returns before saveTo touches `path`.
std::optional<ExitCode> CliContext::buildImage(const QString& path) {
    DeviceImage image;
    if (const Status built = image.Make_Bin(state.File_ParGen()); !built.ok())
        return refuse(built);
    if (const Status saved = image.saveTo(path); !saved.ok())
        return refuse(saved);
    return std::nullopt;
}

} // namespace velmarix::cli
