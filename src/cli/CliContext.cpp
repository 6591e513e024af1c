#include "CliContext.h"

#include "appsettings/SettingsFile.h"
#include "pargen/ParGenChecks.h"
#include "projects/ProjectFolders.h"
#include "session/Session.h"

#include <QDir>

#include <cstdio>

namespace velmarix::cli {

CliContext::CliContext(const QString& root)
    // Reading commands leave the program folder as they found it.
    : startupNotice(openSession(state, root, SessionOptions{false}).notice) {}

int CliContext::refuse(int number) {
    return refuse(state.Lang_Strings.text(number));
}

int CliContext::refuse(const Status& failure) {
    return refuse(messageOf(failure, state.Lang_Strings));
}

int CliContext::refuse(const QString& message) {
    err << message << Qt::endl;
    return Refused;
}

void CliContext::writeOut(const QByteArray& bytes) {
    out.flush();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
}

void CliContext::warn(const QString& message) {
    err << "velmarix-cli: warning: " << message << Qt::endl;
}

int CliContext::usage(const QString& message) {
    err << "velmarix-cli: " << message << Qt::endl << "Try 'velmarix-cli --help'." << Qt::endl;
    return UsageError;
}

bool CliContext::parse(QCommandLineParser& parser, const QString& command,
                       const QStringList& arguments, int& exitCode) {
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help."));
    parser.addOption(help);
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    if (!parser.parse(QStringList{QStringLiteral("velmarix-cli")} + arguments)) {
        exitCode = usage(parser.errorText());
        return false;
    }
    if (parser.isSet(help)) {
        QString help = parser.helpText();
        const qsizetype options = help.indexOf(QLatin1String(" [options]"));
        if (help.startsWith(QLatin1String("Usage: ")) && options > 0)
            help.replace(7, options - 7, QStringLiteral("velmarix-cli [--root DIR] ") + command);
        out << help;
        exitCode = Success;
        return false;
    }
    return true;
}

std::optional<int> CliContext::openProjectArgument(const QCommandLineParser& parser,
                                                   const QString& command) {
    const QStringList names = parser.positionalArguments();
    if (names.size() != 1)
        return usage(QStringLiteral("%1 takes exactly one NAME").arg(command));
    if (!projectFolderExists(state.Dir_Projects, names.front()))
        return refuse(QString::fromLatin1(ProjectNotValidMessage));
    state.setActiveProject(names.front());
    return std::nullopt;
}

} // namespace velmarix::cli

namespace velmarix::cli {

std::optional<int> CliContext::checkParGenBeforeBuild(bool force) {
    const Result<ParGenReading> read = readParGenForDialog(state.File_ParGen);
    if (!read.ok())
        return refuse(read.status());
    if (read->valuesIgnored)
        warn(valuesIgnoredReason(state.File_ParGen));
    if (force)
        return std::nullopt;
    if (const Status checked = Controllo_Dati(read->fields); !checked.ok()) {
        err << messageOf(checked, state.Lang_Strings) << Qt::endl;
        return refuse(QStringLiteral("ParGen.xml holds values the Set Communication dialog "
                                     "refuses; use --force to build from them anyway."));
    }
    return std::nullopt;
}

} // namespace velmarix::cli
