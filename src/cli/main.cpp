// velmarix-cli: the configurator's core for scripts and batch work.
#include "cli/Tool.h"

#include "platform/StandardStream.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <csignal>
#include <memory>

using namespace velmarix::cli;

namespace {

// Whether the command named is one that draws (the report's PDF and map need QtGui's fonts
// and painting); the others keep to QtCore.
bool drawingCommand(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--root") {
            ++i;
            continue;
        }
        if (arg == "--")
            return i + 1 < argc && QByteArray(argv[i + 1]) == "report";
        if (!arg.startsWith('-'))
            return arg == "report";
    }
    return false;
}

std::unique_ptr<QCoreApplication> makeApplication(int& argc, char* argv[]) {
    if (!drawingCommand(argc, argv))
        return std::make_unique<QCoreApplication>(argc, argv);
#ifndef _WIN32
    // No window is ever shown: the offscreen platform needs no display. Windows always has one,
    // and its platform plugin is the one shipped beside the programs.
    qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    return std::make_unique<QGuiApplication>(argc, argv);
}

} // namespace

int main(int argc, char* argv[]) {
    const std::unique_ptr<QCoreApplication> app = makeApplication(argc, argv);
    // The same name as the configurator's, so an installed tool finds the same data folder.
    QCoreApplication::setApplicationName(QStringLiteral("Velmarix"));
#ifndef _WIN32
    // A reader that went away is an error to report, not a reason to die without a word.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    velmarix::platform::StandardStreams streams;
    const ExitCode exit = runTool(app->arguments().mid(1), streams);

    // Output that did not arrive (a full disk, a closed pipe) is a failure, whatever the command
    // thought.
    if (const QString outputError = writeFailure(streams); !outputError.isEmpty()) {
        streams.err << "velmarix-cli: cannot write to standard output: " << outputError << Qt::endl;
        return static_cast<int>(exit == ExitCode::Success ? ExitCode::Refused : exit);
    }
    return static_cast<int>(exit);
}
