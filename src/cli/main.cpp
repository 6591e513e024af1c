// velmarix-cli: the configurator's core for scripts and batch work.

#include "Commands.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>

using namespace velmarix::cli;

namespace {

struct Command {
    std::function<int(CliContext&, const QStringList&)> run;
    const char* summary;
};

const std::map<QString, Command>& commands() {
    static const std::map<QString, Command> all = {
        {QStringLiteral("new"), {runNew, "new NAME                 create a configuration"}},
        {QStringLiteral("list"), {runList, "list                     list the configurations"}},
        {QStringLiteral("set"),
         {runSet, "set NAME [options]       change a configuration's communication settings"}},
        {QStringLiteral("image"),
         {runImage, "image NAME [-o FILE]     build the configuration image (bank.bin)"}},
        {QStringLiteral("gsd"), {runGsd, "gsd NAME -o FILE         write the PROFIBUS GSD file"}},
        {QStringLiteral("inspect"),
         {runInspect, "inspect FILE [--json]    decode a configuration image"}},
        {QStringLiteral("lang"), {runLang, "lang table [FILE] | lang export [-o FILE]"}},
        {QStringLiteral("settings"),
         {runSettings, "settings                 show the remembered settings as JSON"}},
    };
    return all;
}

void printHelp(QTextStream& out) {
    out << "Usage: velmarix-cli [--root DIR] COMMAND [ARGS]\n\n"
           "Configures KT40853 converters: the same files and checks as the configurator.\n\n"
           "  --root DIR   the program folder holding PROJECTS, LANGUAGE and Velmarix.xml\n"
           "               (default: the folder of this executable)\n"
           "  -h, --help   show this help; COMMAND --help shows a command's help\n\n"
           "Commands:\n";
    for (const auto& [name, command] : commands())
        out << "  " << command.summary << "\n";
    out << "\nExit codes: 0 success, 1 input refused, 2 usage error.\n";
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QTextStream out(stdout);
    QTextStream err(stderr);

    QString root = QCoreApplication::applicationDirPath();
    while (!args.isEmpty() && args.front().startsWith(u'-')) {
        const QString option = args.takeFirst();
        if (option == QLatin1String("-h") || option == QLatin1String("--help")) {
            printHelp(out);
            return Success;
        }
        if (option == QLatin1String("--root")) {
            if (args.isEmpty()) {
                err << "velmarix-cli: --root needs DIR\nTry 'velmarix-cli --help'.\n";
                return UsageError;
            }
            root = args.takeFirst();
        } else if (option.startsWith(QLatin1String("--root="))) {
            root = option.mid(7);
        } else {
            err << "velmarix-cli: unknown option " << option << "\nTry 'velmarix-cli --help'.\n";
            return UsageError;
        }
    }
    if (args.isEmpty()) {
        printHelp(err);
        return UsageError;
    }
    const QString name = args.takeFirst();
    const auto found = commands().find(name);
    if (found == commands().end()) {
        err << "velmarix-cli: unknown command " << name << "\nTry 'velmarix-cli --help'.\n";
        return UsageError;
    }
    CliContext context(root);
    // The settings command reports the file itself; the others mention it in passing.
    if (context.startupNotice && name != QLatin1String("settings"))
        context.warn(*context.startupNotice);
    const int exitCode = found->second.run(context, args);
    // Output that did not arrive (a full disk, a closed pipe) is a failure, whatever the command
    // thought.
    context.out.flush();
    const bool delivered =
        context.out.status() == QTextStream::Ok && std::fflush(stdout) == 0 && !std::ferror(stdout);
    if (!delivered) {
        context.err << "velmarix-cli: cannot write to standard output: "
                    << QString::fromLocal8Bit(std::strerror(errno)) << Qt::endl;
        return exitCode == Success ? Refused : exitCode;
    }
    return exitCode;
}
