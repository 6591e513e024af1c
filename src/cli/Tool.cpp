// velmarix-cli: the configurator's core for scripts and batch work.

#include "cli/CliContext.h"
#include "cli/Command.h"
#include "common/BuildSettings.h"
#include "common/FileFailure.h"
#include "common/Paths.h"
#include "platform/StandardStream.h"
#include "session/Session.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace velmarix::cli {

namespace {

const QString kTool = QStringLiteral("velmarix-cli");

// What --root defaults to here, as openSession will choose it.
QString defaultRootText() {
    // The marker beside the program decides the answer: with it the data lies in the user's
    // folder, without it next to the program. The choice must stay in step with openSession, or
    // the help names the wrong folder.
    const QString program = QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
    if (QFileInfo::exists(joinPath(program, QString::fromLatin1(SystemInstallMarker))))
        return QStringLiteral("the user's data folder, %1")
            .arg(QDir::toNativeSeparators(
                QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)));
    return QStringLiteral("the folder of this portable copy, %1").arg(program);
}

void printOverview(QTextStream& out) {
    out << "Usage: velmarix-cli [--root DIR] COMMAND [ARGS]\n\n"
           "Configures KT40853 converters: the same files and checks as the configurator.\n\n"
           "  --root DIR      the folder holding PROJECTS, LANGUAGE and Velmarix.xml; it must\n"
           "                  exist and be writable\n"
           "                  (default: "
        << defaultRootText()
        << ")\n"
           "  -h, --help      show this help; COMMAND --help shows a command's help\n"
           "  -V, --version   show the program's name and version\n\n"
           "Commands:\n";
    // In the order of their names, as the tool has always listed them.
    std::vector<const Command*> sorted;
    // Only pointers are sorted, so the list allCommands() gives must outlive them and keeps its
    // own order for the other users.
    for (const Command& command : allCommands())
        sorted.push_back(&command);
    std::sort(sorted.begin(), sorted.end(),
              [](const Command* a, const Command* b) { return a->name < b->name; });
    // Trimmed, so that a command without a synopsis does not count a trailing space in the column
    // width.
    const auto callOf = [](const Command* command) {
        return (command->name + QLatin1Char(' ') + command->synopsis).trimmed();
    };
    // The widest call sets the column, and shorter ones are padded to it so that the summaries
    // line up.
    qsizetype width = 0;
    for (const Command* command : sorted)
        width = std::max(width, callOf(command).size());
    for (const Command* command : sorted)
        out << "  " << callOf(command).leftJustified(width) << "  " << command->summary << "\n";
    // These numbers repeat what ExitCode and finishPlantWork return, so a change there needs one
    // here.
    out << "\nExit codes: 0 success, 1 input refused, 2 usage error; a plant command a signal\n"
           "stopped early: 128 + the signal (130 after Ctrl-C).\n";
}

// Returns the code as well as printing, so callers can report and stop in one statement. A
// command's own errors pass helpCall to point at that command's help.
ExitCode usageError(QTextStream& err, const QString& message,
                    const QString& helpCall = QStringLiteral("velmarix-cli --help")) {
    err << kTool << ": " << message << "\nTry '" << helpCall << "'.\n";
    return ExitCode::UsageError;
}

// One wording for every unknown word, whether a command or an option of the tool or of a
// command.
QString unknown(const char* what, const QString& word) {
    return QStringLiteral("unknown %1 '%2'").arg(QLatin1String(what), word);
}

// The option as typed: the parser reports names without their dashes.
QString typedOption(const QString& name, const QStringList& args) {
    // For name "json" this finds "-json" or "--json=x" among the arguments and gives back "-json"
    // or "--json", dashes as typed and the value cut off.
    for (const QString& arg : args) {
        const QString bare = arg.section(u'=', 0, 0);
        if (bare.startsWith(u'-') &&
            QStringView(bare).mid(bare.startsWith(QLatin1String("--")) ? 2 : 1) == name)
            return bare;
    }
    // When no argument matches, the dashes follow the usual form: one for a single letter, two for
    // a word.
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

// The table the shell completion and the manual page are made from: one line per command,
// its name, synopsis, summary, arguments and options (an option taking a value as
// --name=VALUE), separated by tabs. Learnt from the commands themselves, so a new command
// is completed and documented without further edits.
void printCommandTable(QTextStream& out) {
    for (const Command& command : allCommands()) {
        QStringList arguments;
        for (const Argument& argument : command.arguments)
            arguments << (argument.syntax.isEmpty() ? argument.name : argument.syntax);
        QStringList options;
        // Each name of an option gets its own entry: names "p" and "parallel" with the value name
        // N give "-p=N --parallel=N".
        for (const QCommandLineOption& option : command.options)
            for (const QString& name : option.names())
                options << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name +
                               (option.valueName().isEmpty() ? QString()
                                                             : u'=' + option.valueName());
        // Help is added by parseArguments and is not in command.options, so it has to be listed by
        // hand.
        options << QStringLiteral("--help");
        // simplified() turns tabs and line breaks inside the texts into single spaces; a stray one
        // would shift the columns or split the row.
        out << command.name << '\t' << command.synopsis.simplified() << '\t'
            << command.summary.simplified() << '\t' << arguments.join(u' ') << '\t'
            << options.join(u' ') << '\n';
    }
}

// An explicit --root is used as given or refused: never replaced by another folder.
std::optional<ExitCode> checkRoot(const QString& root, QTextStream& err) {
    const QFileInfo folder(root);
    // A root that is missing or no folder is a usage error, while one that fails the write test
    // further down is Refused, so scripts get different exit codes. An empty root, as from
    // "--root=", ends here as not existing.
    if (!folder.exists())
        return usageError(
            err, QStringLiteral("--root: %1 does not exist").arg(QDir::toNativeSeparators(root)));
    if (!folder.isDir())
        return usageError(
            err, QStringLiteral("--root: %1 is not a folder").arg(QDir::toNativeSeparators(root)));
#ifdef _WIN32
    const bool writable =
        ::_waccess(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(root).utf16()), 2) ==
        0;
#else
    const bool writable = ::access(QFile::encodeName(root).constData(), W_OK) == 0;
#endif
    if (!writable) {
        err << kTool << ": --root: " << QDir::toNativeSeparators(root) << ": "
            << systemErrorText(errno) << Qt::endl;
        return ExitCode::Refused;
    }
    return std::nullopt;
}

// The command the arguments name (one word, or a group and one word), taken off `args`.
const Command* takeCommand(QStringList& args) {
    // Compares whole words, so a two-word name needs both. mid() gives a shorter list when there
    // are too few arguments, which then simply does not match. The first match in the list wins,
    // so no command's name should be the opening word of another's.
    for (const Command& command : allCommands()) {
        const QStringList words = command.name.split(u' ');
        if (args.mid(0, words.size()) == words) {
            args.remove(0, words.size());
            return &command;
        }
    }
    // Without a match args is left untouched; runTool relies on that to look at the word after a
    // group's name.
    return nullptr;
}

// The commands of a group such as "lang", for its help and its usage error.
QStringList groupMembers(const QString& group) {
    QStringList members;
    // The added space keeps "lang" from matching a name such as "language", and leaves out a
    // command of one word.
    for (const Command& command : allCommands())
        if (command.name.startsWith(group + QLatin1Char(' ')))
            members << command.name;
    return members;
}

// Parses the command's own arguments, answers --help and checks the positional count. Returns
// the exit code to stop with, or nothing to run the command.
std::optional<ExitCode> parseArguments(const Command& command, QCommandLineParser& parser,
                                       const QStringList& args, QTextStream& out,
                                       QTextStream& err) {
    // The caller's parser is filled here and later handed to the command's run, which reads its
    // options and arguments from it.
    parser.setApplicationDescription(command.description);
    for (const Argument& argument : command.arguments)
        parser.addPositionalArgument(argument.name, argument.description, argument.syntax);
    parser.addOptions(command.options);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help."));
    parser.addOption(help);
    // Makes "-json" mean "--json" and not the letters j, s, o and n; it has to be set before
    // parse.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // parse() takes the first entry for the program's name, hence kTool in front. It neither
    // prints nor exits, which leaves the wording and the exit code to the lines below.
    if (!parser.parse(QStringList{kTool} + args)) {
        const QString helpCall = QStringLiteral("velmarix-cli %1 --help").arg(command.name);
        // An unknown option is reported in the tool's own wording, and only the first of several;
        // other failures, such as a missing value, use the parser's text.
        const QStringList unknownNames = parser.unknownOptionNames();
        if (!unknownNames.isEmpty())
            return usageError(err, unknown("option", typedOption(unknownNames.front(), args)),
                              helpCall);
        return usageError(err, parser.errorText(), helpCall);
    }
    // Asked before the count is checked, so that help works without the arguments a command
    // requires. An unknown option beside --help has already been refused.
    if (parser.isSet(help)) {
        QString text = parser.helpText();
        // The parser's usage line names the program but not the command. From position 7, just
        // after "Usage: ", up to " [options]" the text is replaced: "Usage: /opt/x [options]" has
        // options at 13, so 6 characters make way. Text of another shape, such as a translated
        // one, is left as it is.
        const qsizetype options = text.indexOf(QLatin1String(" [options]"));
        if (text.startsWith(QLatin1String("Usage: ")) && options > 0)
            text.replace(7, options - 7, kTool + QStringLiteral(" [--root DIR] ") + command.name);
        out << text;
        return ExitCode::Success;
    }
    const qsizetype count = parser.positionalArguments().size();
    if (count < command.minArguments || count > command.maxArguments) {
        // value(0) gives an empty Argument when the command declares none, so reading the name
        // before the test for no arguments is fine.
        const QString what = command.arguments.value(0).name;
        if (command.maxArguments == 0)
            return usageError(err, QStringLiteral("%1 takes no arguments").arg(command.name));
        if (command.minArguments == command.maxArguments)
            return usageError(err,
                              QStringLiteral("%1 takes exactly one %2").arg(command.name, what));
        // An optional argument's name may carry brackets; without them "[NAME]" reads "takes at
        // most one NAME".
        return usageError(err, QStringLiteral("%1 takes at most one %2")
                                   .arg(command.name, QString(what).remove(u'[').remove(u']')));
    }
    return std::nullopt;
}

} // namespace

// Why standard output could not write, in the words of the moment it failed (errno is long gone
// by the time the program ends); empty when it could.
QString writeFailure(platform::StandardStreams& streams) {
    // The stream buffers, so a failure may show only once the rest is flushed. The device's own
    // reason is preferred, and the stream's status is the fallback.
    streams.out.flush();
    if (const QString failure = streams.outDevice().failure(); !failure.isEmpty())
        return failure;
    if (streams.out.status() != QTextStream::Ok)
        return QStringLiteral("the output was not written whole");
    return {};
}

ExitCode runTool(QStringList args, platform::StandardStreams& streams) {
    QTextStream& out = streams.out;
    QTextStream& err = streams.err;
    QString root = QCoreApplication::applicationDirPath();
    bool rootGiven = false;
    // Only options before the command belong to the tool; the first word without a dash ends the
    // loop, and later options go to the command's parser. Help and version answer at once, so a
    // --root given before them is never checked.
    while (!args.isEmpty() && args.front().startsWith(u'-')) {
        const QString option = args.takeFirst();
        if (option == QLatin1String("-h") || option == QLatin1String("--help")) {
            printOverview(out);
            return ExitCode::Success;
        }
        if (option == QLatin1String("-V") || option == QLatin1String("--version")) {
            out << kTool << ' ' << build::Version_Text << '\n';
            return ExitCode::Success;
        }
        if (option == QLatin1String("--commands")) {
            printCommandTable(out);
            return ExitCode::Success;
        }
        // The marker itself has been taken off, and the next word is read as the command even if
        // it begins with a dash.
        if (option == QLatin1String("--")) {
            break;
        }
        if (option == QLatin1String("--root")) {
            if (args.isEmpty())
                return usageError(err, QStringLiteral("--root needs DIR"));
            // The next word is taken as it stands, even with a leading dash. When --root is
            // repeated the last one counts, and only that one is checked.
            root = args.takeFirst();
        } else if (option.startsWith(QLatin1String("--root="))) {
            // 7 is the length of "--root=": "--root=/srv/x" leaves "/srv/x".
            root = option.mid(7);
        } else {
            return usageError(err, unknown("option", option.section(u'=', 0, 0)));
        }
        // Reached only from the two --root forms, since the other branches return or break.
        rootGiven = true;
    }
    if (rootGiven)
        if (const std::optional<ExitCode> stop = checkRoot(root, err))
            return *stop;
    // Goes to standard error because a call without a command is a usage error; standard output
    // stays empty for a script reading it.
    if (args.isEmpty()) {
        printOverview(err);
        return ExitCode::UsageError;
    }
    const QString first = args.front();
    const Command* command = takeCommand(args);
    // No command matched, but the first word may still be a group: it then gets its members' usage
    // lines when help is asked for, or an error naming the choices.
    if (!command) {
        QStringList members = groupMembers(first);
        if (members.isEmpty())
            return usageError(err, unknown("command", first));
        // value(1) is empty when the group's name stands alone, which leads to the error below.
        const QString next = args.value(1);
        if (next == QLatin1String("-h") || next == QLatin1String("--help")) {
            QString lead = QStringLiteral("Usage: ");
            for (const Command& member : allCommands()) {
                if (!members.contains(member.name))
                    continue;
                out << lead << "velmarix-cli [--root DIR] " << member.name << " " << member.synopsis
                    << "\n";
                // Seven spaces, as wide as "Usage: ", align the calls after the first.
                lead = QStringLiteral("       ");
            }
            out << "\n";
            return ExitCode::Success;
        }
        QStringList words;
        for (const QString& member : members)
            words << QLatin1Char('\'') + member.mid(first.size() + 1) + QLatin1Char('\'');
        // members is not empty here, so there is a last word to take. Members "lang a", "lang b"
        // and "lang c" give "'a', 'b' or 'c'", and a single one stands alone.
        const QString last = words.takeLast();
        const QString choices =
            words.isEmpty() ? last
                            : words.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last;
        return usageError(err, QStringLiteral("%1 needs %2").arg(first, choices));
    }

    // Built only once a command is known, so the tool's own help and its errors return without
    // opening a context.
    CliContext context(root, streams);
    QCommandLineParser parser;
    ExitCode exit = ExitCode::Success;
    // The startup notice waits until the arguments have passed, so a command's help and usage
    // errors appear without it.
    if (const std::optional<ExitCode> stop =
            parseArguments(*command, parser, args, context.out, context.err)) {
        exit = *stop;
    } else {
        // The settings command reports the file itself; the others mention it in passing.
        if (context.startup.notice && command->name != QLatin1String("settings"))
            context.warn(*context.startup.notice);
        exit = command->run(context, parser);
    }
    return exit;
}

} // namespace velmarix::cli
