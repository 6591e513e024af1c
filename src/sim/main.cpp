// kt40853-sim: a converter for tests and demonstrations. It answers TFTP like the converter
// (see TftpServer.h) and logs each transfer on one line.

#include "DatagramFaults.h"
#include "LogWriter.h"
#include "TftpServer.h"
#include "common/BuildSettings.h"
#include "common/Ipv4Text.h"
#include "plant/AddressRange.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

#include <atomic>
#include <csignal>
#include <memory>
#include <optional>
#include <set>
#include <unistd.h>

namespace {

using namespace velmarix;

// Written by the signal handler and read by the serving loop. It sits at namespace scope because a
// handler receives nothing but the signal number, and it is atomic because the signal can
// interrupt whichever thread is running.
std::atomic<bool> stopRequested{false};

// The largest plant one process plays: a socket each, and a file descriptor limit to keep.
constexpr std::size_t kMaxPlant = 1024;

// "ADDRESS:PORT"; nothing when the text is not of that form.
std::optional<tftp::Endpoint> endpointOf(const QString& text, std::uint16_t defaultPort) {
    const qsizetype colon = text.lastIndexOf(u':');
    const QString address = colon >= 0 ? text.left(colon) : text;
    bool portOk = colon < 0;
    const uint port = colon >= 0 ? text.mid(colon + 1).toUInt(&portOk) : defaultPort;
    const std::optional<std::uint32_t> parsed = dottedDecimalAddress(address);
    // The range test has to come before the cast to 16 bits: toUInt accepts 65536, which the cast
    // would turn into port 0.
    if (!parsed || !portOk || port > 65535)
        return std::nullopt;
    return tftp::Endpoint{*parsed, static_cast<std::uint16_t>(port)};
}

// The single converter uses `folder` itself, without a subfolder for its address, and takes
// uploads: the last field is the refusal flag that plantSites fills from its list.
Result<QList<tftp::ConverterSite>> oneSite(const QString& where, const QString& folder) {
    // A colon is demanded before parsing, so the default port 0 passed here is never the one used.
    const std::optional<tftp::Endpoint> endpoint =
        where.contains(u':') ? endpointOf(where, 0) : std::nullopt;
    if (!endpoint)
        return Status::failure(
            QStringLiteral("--listen takes ADDRESS:PORT, for example 127.0.0.2:2007."));
    return QList<tftp::ConverterSite>{{*endpoint, folder, false}};
}

// Every address of `range`, each with its folder FOLDER/<address>/ (made when missing).
Result<QList<tftp::ConverterSite>> plantSites(const QString& range, const QString& folder,
                                              const QString& refusing) {
    const qsizetype colon = range.lastIndexOf(u':');
    std::uint16_t port = build::Updater_Port;
    if (colon >= 0) {
        bool ok = false;
        const uint given = range.mid(colon + 1).toUInt(&ok);
        if (!ok || given > 65535)
            return Status::failure(QStringLiteral("--fleet takes A.B.C.D-A.B.C.E[:PORT]."));
        port = static_cast<std::uint16_t>(given);
    }
    const QString addressesText = colon >= 0 ? range.left(colon) : range;
    // A lone address is turned away here, before the range parser sees it.
    if (!addressesText.contains(u'-'))
        return Status::failure(QStringLiteral("--fleet takes A.B.C.D-A.B.C.E[:PORT]."));
    const Result<std::vector<std::uint32_t>> addresses = parseAddressRange(addressesText);
    if (!addresses.ok())
        return addresses.status();
    // The limit and the refusal list are both checked before the loop that makes folders, so a
    // rejected command line leaves no folders behind.
    if (addresses->size() > kMaxPlant)
        return Status::failure(
            QStringLiteral("--fleet plays at most %1 converters in one process.").arg(kMaxPlant));
    std::set<std::uint32_t> refused;
    // Empty parts are skipped, so an option that was not given yields an empty set and a trailing
    // comma does no harm. An address outside the range is accepted here but matches no site below.
    for (const QString& text : refusing.split(u',', Qt::SkipEmptyParts)) {
        const std::optional<std::uint32_t> address = dottedDecimalAddress(text);
        if (!address)
            return Status::failure(
                QStringLiteral("--refuse-uploads takes addresses A.B.C.D separated by commas."));
        refused.insert(*address);
    }
    QList<tftp::ConverterSite> sites;
    for (const std::uint32_t address : addresses.value()) {
        const QString own = QDir(folder).filePath(dottedText(address));
        // mkpath also succeeds when the folder is already there, so a later run finds the files of
        // an earlier one. If it fails partway through the range, the folders made before that
        // stay.
        if (!QDir().mkpath(own))
            return Status::failure(QStringLiteral("Cannot make the folder %1.").arg(own));
        sites.append({{address, port}, own, refused.contains(address)});
    }
    return sites;
}

// Does nothing but set the flag, because very little is allowed inside a signal handler: no locks,
// no allocation, no logging. The orderly ending happens in main once serving returns.
extern "C" void requestStop(int) {
    stopRequested = true;
}

} // namespace

// Exit status: 2 for options or a folder that cannot be used, 1 when listening fails, 0 after
// help, version or a requested stop.
int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kt40853-sim"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(build::Version_Text));
    QTextStream err(stderr);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "A converter simulator: a TFTP server that keeps bank.bin (only a valid 2048-byte\n"
        "image) and sim40853.sim in FOLDER and serves them back. With --fleet, a plant: every\n"
        "address of the range is a converter of its own, its files in FOLDER/<address>/."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption listen(
        QStringLiteral("listen"), QStringLiteral("where to listen (default 127.0.0.1:2007)"),
        QStringLiteral("ADDRESS:PORT"), QStringLiteral("127.0.0.1:2007"));
    const QCommandLineOption dir(QStringLiteral("dir"),
                                 QStringLiteral("the device's files (default: this folder)"),
                                 QStringLiteral("FOLDER"), QStringLiteral("."));
    // There is no default value, since isSet on this option is what chooses between a plant and a
    // single converter.
    const QCommandLineOption fleet(
        QStringLiteral("fleet"),
        QStringLiteral("a converter on every address from A.B.C.D to A.B.C.E (port 2007 unless "
                       "given)"),
        QStringLiteral("A.B.C.D-A.B.C.E[:PORT]"));
    const QCommandLineOption loss(QStringLiteral("loss"),
                                  QStringLiteral("lose this share of the datagrams (0-1)"),
                                  QStringLiteral("P"), QStringLiteral("0"));
    const QCommandLineOption duplicate(
        QStringLiteral("duplicate"), QStringLiteral("send this share of the datagrams twice (0-1)"),
        QStringLiteral("P"), QStringLiteral("0"));
    const QCommandLineOption seed(QStringLiteral("seed"),
                                  QStringLiteral("the seed of --loss and --duplicate"),
                                  QStringLiteral("N"), QStringLiteral("40853"));
    const QCommandLineOption refuseUploads(
        QStringLiteral("refuse-uploads"),
        QStringLiteral("these converters of the fleet refuse every upload"),
        QStringLiteral("ADDRESS,..."));
    parser.addOptions({listen, dir, fleet, loss, duplicate, seed, refuseUploads});
    // parse only reports errors, where process would end the program itself. That keeps the exit
    // status 2 under control here, and it is why --version and --help are answered by hand below.
    if (!parser.parse(QCoreApplication::arguments())) {
        err << parser.errorText() << Qt::endl;
        return 2;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        QTextStream(stdout) << "kt40853-sim " << build::Version_Text << Qt::endl;
        return 0;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        QTextStream(stdout) << parser.helpText();
        return 0;
    }
    if (!parser.positionalArguments().isEmpty()) {
        err << "kt40853-sim takes no arguments besides its options." << Qt::endl;
        return 2;
    }
    const QString folder = parser.value(dir);
    if (!QDir(folder).exists()) {
        err << "The folder " << folder << " does not exist." << Qt::endl;
        return 2;
    }
    // --fleet wins over --listen, whose value is then not read. --refuse-uploads is looked at only
    // together with --fleet.
    const Result<QList<tftp::ConverterSite>> sites =
        parser.isSet(fleet) ? plantSites(parser.value(fleet), folder, parser.value(refuseUploads))
                            : oneSite(parser.value(listen), folder);
    if (!sites.ok()) {
        err << sites.error() << Qt::endl;
        return 2;
    }
    bool lossOk = false;
    bool duplicateOk = false;
    bool seedOk = false;
    // The options arrive as text, so each conversion reports through its own flag and one message
    // covers them all. Both ends of the share are allowed: 0 never triggers the fault, and 1
    // triggers it for every datagram, because the random roll stays below 1.
    const double lossShare = parser.value(loss).toDouble(&lossOk);
    const double duplicateShare = parser.value(duplicate).toDouble(&duplicateOk);
    const quint32 seedValue = parser.value(seed).toUInt(&seedOk);
    if (!lossOk || !duplicateOk || !seedOk || lossShare < 0 || lossShare > 1 ||
        duplicateShare < 0 || duplicateShare > 1) {
        err << "--loss and --duplicate take a share from 0 to 1, --seed a number." << Qt::endl;
        return 2;
    }
    // Stays null when both shares are 0, and the seed then has no effect.
    std::shared_ptr<tftp::DatagramFaults> faults;
    if (lossShare > 0 || duplicateShare > 0)
        faults = std::make_shared<tftp::DatagramFaults>(lossShare, duplicateShare, seedValue);

    // The log never holds up a transfer or the ending, even when nobody reads it.
    sim::LogWriter log(STDOUT_FILENO);
    // The lambda holds `log` by reference, so `log` must be declared before `server`: locals are
    // destroyed in reverse order, and the server has to be gone before the log it writes to.
    auto server = tftp::TftpServer::listen(
        sites.value(), [&log](const QString& line) { log.line(line); }, faults);
    if (!server.ok()) {
        err << server.error() << Qt::endl;
        return 1;
    }
    // The braces zero the structure, which leaves the flags empty. Without SA_RESTART, a blocking
    // wait interrupted by the signal can return early instead of being resumed. The handlers are
    // installed before serving begins, so a signal that comes in between is kept in the flag.
    struct sigaction action {};
    action.sa_handler = requestStop;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // Both strings go into one arg call, which fills the places in a single pass: a folder name
    // that contains "%1" is printed as it is and not taken for a place to fill.
    log.line(sites->size() == 1
                 ? QStringLiteral("kt40853-sim listening on %1, files in %2")
                       .arg(server.value()->local().text(),
                            QDir::toNativeSeparators(QDir(folder).absolutePath()))
                 : QStringLiteral("kt40853-sim listening on %1 addresses from %2, files in %3")
                       .arg(sites->size())
                       .arg(server.value()->local().text(),
                            QDir::toNativeSeparators(QDir(folder).absolutePath())));
    // Holds the main thread until the flag is set. The atomic is passed by reference, so the
    // handler's store is seen here.
    server.value()->serve(stopRequested);
    log.line(QStringLiteral("kt40853-sim stopped"));
    return 0;
}
