#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <functional>
#include <vector>

namespace velmarix::cli {

class CliContext;

// Besides these, a plant command that a stop signal ended early exits with 128 and the signal's
// number (130 for Ctrl-C).
enum class ExitCode { Success = 0, Refused = 1, UsageError = 2 };

// A positional argument as the help shows it.
struct Argument {
    QString name;
    QString description;
    QString syntax = QString(); // how the usage line shows it, when not as its name ("[FILE]")
};

// One command of the tool: what the overview and its --help say, what it takes and what it does.
// The driver (main.cpp) parses the arguments, answers --help, checks the number of positional
// arguments and only then runs it.
struct Command {
    QString name;        // "set", or two words for a group: "lang table"
    QString synopsis;    // its line in the overview, after the name
    QString summary;     // what it does, in the overview
    QString description; // the head of its --help
    QList<Argument> arguments;
    int minArguments = 0;
    int maxArguments = 0;
    QList<QCommandLineOption> options;
    std::function<ExitCode(CliContext&, const QCommandLineParser&)> run;
};

// Every command, grouped by their files (the overview sorts them by name).
const std::vector<Command>& allCommands();

// The commands of each file.
std::vector<Command> projectCommands();
std::vector<Command> imageCommands();
std::vector<Command> gsdCommands();
std::vector<Command> langCommands();
std::vector<Command> settingsCommands();
std::vector<Command> deviceCommands();
std::vector<Command> versionCommands();
std::vector<Command> batchCommands();
std::vector<Command> plantCommands();
std::vector<Command> historyCommands();

} // namespace velmarix::cli
