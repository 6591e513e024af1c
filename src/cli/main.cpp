// velmarix-cli: the configurator's core for scripts and batch work.
#include "Tool.h"

#include "platform/StandardStream.h"

#include <QCoreApplication>

#include <csignal>

using namespace velmarix::cli;

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    // The same name as the configurator's, so an installed tool finds the same data folder.
    QCoreApplication::setApplicationName(QStringLiteral("Velmarix"));
#ifndef _WIN32
    // A reader that went away is an error to report, not a reason to die without a word.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    velmarix::platform::StandardStreams streams;
    const ExitCode exit = runTool(app.arguments().mid(1), streams);

    // Output that did not arrive (a full disk, a closed pipe) is a failure, whatever the command
    // thought.
    if (const QString outputError = writeFailure(streams); !outputError.isEmpty()) {
        streams.err << "velmarix-cli: cannot write to standard output: " << outputError << Qt::endl;
        return static_cast<int>(exit == ExitCode::Success ? ExitCode::Refused : exit);
    }
    return static_cast<int>(exit);
}
