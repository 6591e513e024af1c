// kt40853-sim: a converter for tests and demonstrations. It answers TFTP like the converter
// (see TftpServer.h) and logs each transfer on one line.

#include "LogWriter.h"
#include "TftpServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

#include <atomic>
#include <csignal>
#include <unistd.h>

namespace {

std::atomic<bool> stopRequested{false};

extern "C" void requestStop(int) {
    stopRequested = true;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kt40853-sim"));
    QTextStream err(stderr);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "A converter simulator: a TFTP server that keeps bank.bin (only a valid 2048-byte\n"
        "image) and sim40853.sim in FOLDER and serves them back."));
    parser.addHelpOption();
    const QCommandLineOption listen(
        QStringLiteral("listen"), QStringLiteral("where to listen (default 127.0.0.1:2007)"),
        QStringLiteral("ADDRESS:PORT"), QStringLiteral("127.0.0.1:2007"));
    const QCommandLineOption dir(QStringLiteral("dir"),
                                 QStringLiteral("the device's files (default: this folder)"),
                                 QStringLiteral("FOLDER"), QStringLiteral("."));
    parser.addOptions({listen, dir});
    if (!parser.parse(QCoreApplication::arguments())) {
        err << parser.errorText() << Qt::endl;
        return 2;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        QTextStream(stdout) << parser.helpText();
        return 0;
    }
    if (!parser.positionalArguments().isEmpty()) {
        err << "kt40853-sim takes no arguments besides its options." << Qt::endl;
        return 2;
    }
    const QString where = parser.value(listen);
    const qsizetype colon = where.lastIndexOf(u':');
    bool portOk = false;
    const uint port = colon > 0 ? where.mid(colon + 1).toUInt(&portOk) : 0;
    if (!portOk || port > 65535) {
        err << "--listen takes ADDRESS:PORT, for example 127.0.0.2:2007." << Qt::endl;
        return 2;
    }
    const QString folder = parser.value(dir);
    if (!QDir(folder).exists()) {
        err << "The folder " << folder << " does not exist." << Qt::endl;
        return 2;
    }

    // The log never holds up a transfer or the ending, even when nobody reads it.
    velmarix::sim::LogWriter log(STDOUT_FILENO);
    auto server =
        velmarix::tftp::TftpServer::listen(where.left(colon), static_cast<std::uint16_t>(port),
                                           folder, [&log](const QString& line) { log.line(line); });
    if (!server.ok()) {
        err << server.error() << Qt::endl;
        return 1;
    }
    struct sigaction action {};
    action.sa_handler = requestStop;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    log.line(QStringLiteral("kt40853-sim listening on %1, files in %2")
                 .arg(server.value()->local().text(),
                      QDir::toNativeSeparators(QDir(folder).absolutePath())));
    server.value()->serve(stopRequested);
    log.line(QStringLiteral("kt40853-sim stopped"));
    return 0;
}
