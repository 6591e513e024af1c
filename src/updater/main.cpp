// TCP_40853_Update: sends a configuration image (and firmware) to the converter over TFTP and
// reads them back. Started by the configurator's Update Device dialog with its eight parameters;
// "--headless" before them reports on standard output instead of opening a window.

#include "UpdaterWindow.h"
#include "common/BuildSettings.h"
#include "common/Ipv4Text.h"
#include "deviceupdate/UpdateRun.h"
#include "platform/ParentConsole.h"
#include "platform/Pinger.h"
#include "platform/StandardStream.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QTextStream>

#include <cstdio>
#include <memory>

namespace {

using namespace velmarix;

constexpr int kUsageError = 2;

QStringList argumentsOf(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

int runHeadless(const UpdateRequest& request, const QString& address, QTextStream& out) {
    updater::UpdateReport report;
    report.step = [&out](const QString& line) { out << line << Qt::endl; };
    report.progress = [](int) {};
    const updater::UpdateOutcome outcome = updater::runUpdate(request, address, report);
    out << (outcome == updater::UpdateOutcome::Done ? "Update finished." : "Update failed.")
        << Qt::endl;
    return static_cast<int>(outcome);
}

// Whether a window can be opened at all: without a display Qt would abort the program.
bool displayAvailable() {
#ifdef _WIN32
    return true; // every desktop session has one
#else
    return qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY") ||
           qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
#endif
}

} // namespace

const char kUsage[] =
    "Usage: TCP_40853_Update [--headless] ADDRESS PORT FW|NO FR|NO PW|NO PR|NO FIRMWARE IMAGE\n"
    "       TCP_40853_Update -h | --help | -V | --version\n\n"
    "Sends the configuration image (PW) and the firmware (FW) to the converter at ADDRESS over\n"
    "TFTP at PORT, reads them back and compares (PR, FR); NO leaves a step out. FIRMWARE is\n"
    "sim40853.sim, IMAGE a configuration's bank.bin. The configurator's Update Device starts\n"
    "it with these eight parameters.\n\n"
    "  --headless      report on this terminal instead of in a window\n"
    "  -h, --help      show this help\n"
    "  -V, --version   show the program's name and version\n\n"
    "Exit codes: 0 done, 1 refused or failed, 2 wrong parameters.\n";

int main(int argc, char** argv) {
    QStringList arguments = argumentsOf(argc, argv);
    const bool headless = !arguments.isEmpty() && arguments.front() == QLatin1String("--headless");
    // Text goes to the console this was started from; the window needs none. Attached before
    // the streams are first written, so they find it.
    if (headless || (arguments.size() == 1 && arguments.front().startsWith(QLatin1Char('-'))))
        platform::useParentConsole();
    platform::StandardStreams streams;
    // Answered before any window or display is needed.
    if (arguments.size() == 1 && (arguments.front() == QLatin1String("--version") ||
                                  arguments.front() == QLatin1String("-V"))) {
        streams.out << "TCP_40853_Update " << build::Version_Text << Qt::endl;
        return 0;
    }
    if (arguments.size() == 1 && (arguments.front() == QLatin1String("--help") ||
                                  arguments.front() == QLatin1String("-h"))) {
        streams.out << kUsage;
        return 0;
    }
    if (headless)
        arguments.removeFirst();

    const Result<UpdateRequest> request = parseUpdaterArguments(arguments);
    // Only the address's resolved numeric form ever reaches the transfer's URL.
    std::optional<std::uint32_t> address;
    QString problem;
    if (!request.ok())
        problem = request.error();
    else if (!(address = platform::resolveIPv4(request.value().address.trimmed())))
        problem = QStringLiteral("\"%1\" is not an IPv4 address of a reachable host.")
                      .arg(request.value().address);

    if (headless) {
        if (!problem.isEmpty()) {
            streams.err << "TCP_40853_Update: " << problem << Qt::endl;
            return kUsageError;
        }
        return runHeadless(request.value(), dottedText(*address), streams.out);
    }

    if (!displayAvailable()) {
        streams.err << "TCP_40853_Update: there is no display to open a window on; "
                       "--headless before the parameters reports on this terminal."
                    << Qt::endl;
        return kUsageError;
    }
    QApplication application(argc, argv);
    if (!problem.isEmpty()) {
        // Started from the dialog, the user would not see a message on a terminal.
        streams.err << "TCP_40853_Update: " << problem << Qt::endl;
        QLabel message(problem);
        message.setTextFormat(Qt::PlainText);
        message.setWindowTitle(QStringLiteral("TCP_40853_Update"));
        message.setMargin(16);
        message.show();
        application.exec();
        return kUsageError;
    }
    updater::UpdaterWindow window(request.value(), dottedText(*address));
    window.show();
    application.exec();
    return static_cast<int>(window.outcome());
}
