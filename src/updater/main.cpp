// TCP_40853_Update: sends a configuration image (and firmware) to the converter over TFTP and
// reads them back. Started by the configurator's Update Device dialog with its eight parameters;
// "--headless" before them reports on standard output instead of opening a window.

#include "UpdaterWindow.h"
#include "common/BuildSettings.h"
#include "common/Ipv4Text.h"
#include "deviceupdate/UpdateRun.h"
#include "fleet/Journal.h"
#include "fleet/RecordedChange.h"
#include "platform/ParentConsole.h"
#include "platform/Pinger.h"
#include "platform/StandardStream.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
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

int runHeadless(const UpdateRequest& request, const QString& address,
                const fleet::ChangeRecording& recording, QTextStream& out) {
    updater::UpdateReport report;
    report.step = [&out](const QString& line) { out << line << Qt::endl; };
    report.progress = [](int) {};
    const updater::UpdateOutcome outcome =
        fleet::runRecordedUpdate(request, address, report, recording);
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

// The history the update is recorded in: the data folder's, named by --data or found from the
// image's place (PROJECTS/NAME/bin/bank.bin). A history that is there but cannot take an entry
// refuses the update; an image outside any data folder is sent without one, as before.
Result<fleet::ChangeRecording> recordingFor(const UpdateRequest& request, const QString& dirData) {
    fleet::ChangeRecording recording;
    recording.port = request.port;
    const std::optional<QString> folder =
        dirData.isEmpty() ? fleet::dataFolderOfImage(request.imagePath) : std::optional(dirData);
    if (!folder)
        return recording;
    Result<std::shared_ptr<fleet::Journal>> journal = fleet::Journal::open(
        fleet::historyFolder(*folder), fleet::thisProgram(QStringLiteral("TCP_40853_Update")));
    if (!journal.ok())
        return Status::failure(QStringLiteral("The history cannot record this change (%1); "
                                              "nothing was sent to the converter.")
                                   .arg(journal.error()));
    recording.journal = journal.value();
    recording.runId = fleet::Journal::newRunId();
    QDir configuration = QFileInfo(request.imagePath).absoluteDir(); // NAME/bin
    configuration.cdUp();
    recording.configuration = configuration.dirName();
    return recording;
}

} // namespace

const char kUsage[] =
    "Usage: TCP_40853_Update [--headless] ADDRESS PORT FW|NO FR|NO PW|NO PR|NO FIRMWARE IMAGE\n"
    "       TCP_40853_Update [--headless] --data DIR ADDRESS PORT ... IMAGE\n"
    "       TCP_40853_Update -h | --help | -V | --version\n\n"
    "Sends the configuration image (PW) and the firmware (FW) to the converter at ADDRESS over\n"
    "TFTP at PORT, reads them back and compares (PR, FR); NO leaves a step out. FIRMWARE is\n"
    "sim40853.sim, IMAGE a configuration's bank.bin. The configurator's Update Device starts\n"
    "it with these eight parameters.\n\n"
    "  --headless      report on this terminal instead of in a window\n"
    "  --data DIR      record the change in DIR's history (DIR/HISTORY); without it, the\n"
    "                  data folder IMAGE lies in (DIR/PROJECTS/NAME/bin/bank.bin)\n"
    "  -h, --help      show this help\n"
    "  -V, --version   show the program's name and version\n\n"
    "Exit codes: 0 done, 1 refused or failed, 2 wrong parameters.\n";

int main(int argc, char** argv) {
    QStringList arguments = argumentsOf(argc, argv);
    bool headless = false;
    QString dirData;
    // The switches come before the eight parameters, in any order.
    for (;;) {
        if (!arguments.isEmpty() && arguments.front() == QLatin1String("--headless")) {
            headless = true;
            arguments.removeFirst();
        } else if (arguments.size() >= 2 && arguments.front() == QLatin1String("--data")) {
            dirData = arguments.at(1);
            arguments.remove(0, 2);
        } else {
            break;
        }
    }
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
    const Result<UpdateRequest> request = parseUpdaterArguments(arguments);
    // Only the address's resolved numeric form ever reaches the transfer's URL.
    std::optional<std::uint32_t> address;
    QString problem;
    if (!request.ok())
        problem = request.error();
    else if (!(address = platform::resolveIPv4(request.value().address.trimmed())))
        problem = QStringLiteral("\"%1\" is not an IPv4 address of a reachable host.")
                      .arg(request.value().address);
    Result<fleet::ChangeRecording> recording = fleet::ChangeRecording{};
    if (problem.isEmpty())
        recording = recordingFor(request.value(), dirData);
    // Not a wrong parameter: a refusal, told like a failed update.
    if (problem.isEmpty() && !recording.ok()) {
        streams.err << "TCP_40853_Update: " << recording.error() << Qt::endl;
        if (headless || !displayAvailable())
            return static_cast<int>(updater::UpdateOutcome::Failed);
        QApplication application(argc, argv);
        QLabel message(recording.error());
        message.setTextFormat(Qt::PlainText);
        message.setWindowTitle(QStringLiteral("TCP_40853_Update"));
        message.setMargin(16);
        message.show();
        application.exec();
        return static_cast<int>(updater::UpdateOutcome::Failed);
    }

    if (headless) {
        if (!problem.isEmpty()) {
            streams.err << "TCP_40853_Update: " << problem << Qt::endl;
            return kUsageError;
        }
        return runHeadless(request.value(), dottedText(*address), recording.value(), streams.out);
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
    updater::UpdaterWindow window(request.value(), dottedText(*address), recording.value());
    window.show();
    application.exec();
    return static_cast<int>(window.outcome());
}
