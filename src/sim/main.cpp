// kt40853-sim: a converter for tests and demonstrations. It answers TFTP like the converter
// (see TftpServer.h) and logs each transfer on one line.

#include "ConverterStore.h"
#include "DescriptorLimit.h"
#include "LogWriter.h"
#include "common/BuildSettings.h"
#include "common/Ipv4Text.h"
#include "plant/AddressRange.h"
#include "platform/StandardStream.h"
#include "platform/StopSignals.h"
#include "tftp/DatagramFaults.h"
#include "tftp/TftpServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <set>
#include <utility>

namespace {

using namespace velmarix;

// Transfers one process runs at once (each a thread, a socket and, while it reads a file, that
// file); a converter serves one at a time.
constexpr std::size_t kConverterTransfers = 16;
// Raising this lowers how many converters a plant may have: largestPlant sets aside 64 + 4 × 128 =
// 576 descriptors for it, so a limit of 1024 leaves (1024 - 576) / 2 = 224 converters.
constexpr std::size_t kPlantTransfers = 128;
// Finished uploads kept a moment for a repeat of their last block: a socket each, about one a
// converter in a plant.
constexpr std::size_t kConverterKept = 64;
// What all uploads of the process may hold at once before each is stored.
constexpr qint64 kUploadBudgetBytes = 256 << 20;

// Where a converter listens and keeps its files.
struct SiteSpec {
    tftp::Endpoint where;
    // With --listen this is the folder of --dir itself; with --fleet it is the subfolder named
    // after the address, so no two converters of a plant share their files.
    QString folder;
    // Stays at its defaults, a converter that behaves, until giveFaults fills it in; it has to be
    // final before the ConverterStore is built from it.
    sim::ConverterFaults faults;
};

// "ADDRESS:PORT"; nothing when the text is not of that form.
std::optional<tftp::Endpoint> endpointOf(const QString& text, std::uint16_t defaultPort) {
    const qsizetype colon = text.lastIndexOf(u':');
    const QString address = colon >= 0 ? text.left(colon) : text;
    // Starts out true only when there is no colon, since toUInt then never runs to set it and the
    // default port needs no check.
    bool portOk = colon < 0;
    const uint port = colon >= 0 ? text.mid(colon + 1).toUInt(&portOk) : defaultPort;
    const std::optional<std::uint32_t> parsed = dottedDecimalAddress(address);
    if (!parsed || !portOk || port > 65535)
        return std::nullopt;
    return tftp::Endpoint{*parsed, static_cast<std::uint16_t>(port)};
}

Result<QList<SiteSpec>> oneSite(const QString& where, const QString& folder) {
    // The colon is asked for first, so the 0 handed over as default port is never used: --listen
    // has to spell out its port, unlike --fleet.
    const std::optional<tftp::Endpoint> endpoint =
        where.contains(u':') ? endpointOf(where, 0) : std::nullopt;
    if (!endpoint)
        return Status::failure(
            QStringLiteral("--listen takes ADDRESS:PORT, for example 127.0.0.2:2007."));
    return QList<SiteSpec>{{*endpoint, folder, {}}};
}

// Every address of `range`, each with its folder FOLDER/<address>/ (made when missing; a link
// there is refused, since it would put the converter's files elsewhere).
Result<QList<SiteSpec>> plantSites(const QString& range, const QString& folder,
                                   std::size_t largest) {
    const qsizetype colon = range.lastIndexOf(u':');
    // Holds when the range names no port; a port after the colon replaces it for the whole plant,
    // as the sites all share one.
    std::uint16_t port = build::Updater_Port;
    if (colon >= 0) {
        bool ok = false;
        const uint given = range.mid(colon + 1).toUInt(&ok);
        if (!ok || given > 65535)
            return Status::failure(QStringLiteral("--fleet takes A.B.C.D-A.B.C.E[:PORT]."));
        port = static_cast<std::uint16_t>(given);
    }
    const QString addressesText = colon >= 0 ? range.left(colon) : range;
    // A lone address is turned away here with the form of the option, before parseAddressRange
    // sees it.
    if (!addressesText.contains(u'-'))
        return Status::failure(QStringLiteral("--fleet takes A.B.C.D-A.B.C.E[:PORT]."));
    const Result<std::vector<std::uint32_t>> addresses = parseAddressRange(addressesText);
    if (!addresses.ok())
        return addresses.status();
    // Checked before the loop makes its first folder, so a range that is too large leaves nothing
    // behind on the disk. When the descriptor limit does not even cover the reserve, `largest` is
    // 0 and no address fits.
    if (addresses->size() > largest)
        return Status::failure(
            QStringLiteral("--fleet plays at most %1 converters in this process: each needs two "
                           "file descriptors, and the limit is %2 (ulimit -n).")
                .arg(largest)
                .arg(sim::descriptorLimit()));
    QList<SiteSpec> sites;
    for (const std::uint32_t address : addresses.value()) {
        const QString own = QDir(folder).filePath(dottedText(address));
        // A link is not handed to mkpath, which would accept one that leads to a folder; it goes
        // on to checkConverterFolder, which refuses it by name. For a folder that already exists
        // mkpath succeeds, so a plant can be started again on its old files.
        if (!QFileInfo(own).isSymLink() && !QDir().mkpath(own))
            return Status::failure(QStringLiteral("Cannot make the folder %1.").arg(own));
        if (const Status usable = sim::checkConverterFolder(own); !usable.ok())
            return usable;
        sites.append({{address, port}, own, {}});
    }
    return sites;
}

// The converters an option names, as addresses A.B.C.D separated by commas.
Result<std::set<std::uint32_t>> namedConverters(const QCommandLineParser& parser,
                                                const QCommandLineOption& option) {
    // A set, so an address named twice counts once, and giveFaults can look up each site by its
    // address alone.
    std::set<std::uint32_t> named;
    // An option that was not given has an empty value, which splits into no parts and yields an
    // empty set: success, with no converter named. Stray commas are skipped the same way. If the
    // option is repeated, value() returns its last occurrence, so the lists do not add up.
    for (const QString& text : parser.value(option).split(u',', Qt::SkipEmptyParts)) {
        const std::optional<std::uint32_t> address = dottedDecimalAddress(text);
        if (!address)
            return Status::failure(QStringLiteral("--%1 takes addresses A.B.C.D separated by "
                                                  "commas.")
                                       .arg(option.names().front()));
        named.insert(*address);
    }
    return named;
}

// Gives each site the faults the options name it for; a failure names the option misread.
Status giveFaults(QList<SiteSpec>& sites, const QCommandLineParser& parser,
                  const QList<std::pair<QCommandLineOption, bool sim::ConverterFaults::*>>& flags,
                  const QCommandLineOption& restarting, const QCommandLineOption& restartSeconds) {
    // Checked even when --restarting names nobody, because the option's default of 10 is always
    // there to read. Fractions count: 2.5 becomes 2500 milliseconds below.
    bool secondsOk = false;
    const double seconds = parser.value(restartSeconds).toDouble(&secondsOk);
    if (!secondsOk || seconds < 0 || seconds > 3600)
        return Status::failure(QStringLiteral("--restart-seconds takes seconds from 0 to 3600."));
    const Result<std::set<std::uint32_t>> silent = namedConverters(parser, restarting);
    if (!silent.ok())
        return silent.status();
    // From now: the sockets are about to be opened.
    const auto until = std::chrono::steady_clock::now() +
                       std::chrono::milliseconds(static_cast<qint64>(seconds * 1000));
    // Each pair ties an option to the bool it sets, as a pointer to member, so a new on/off fault
    // needs a field, an option and a pair in main, but no code here. The assignment writes false
    // as well as true. An address that belongs to no site changes nothing.
    for (const auto& [option, flag] : flags) {
        const Result<std::set<std::uint32_t>> named = namedConverters(parser, option);
        if (!named.ok())
            return named.status();
        for (SiteSpec& site : sites)
            site.faults.*flag = named->contains(site.where.address);
    }
    // Kept apart from the flags above because this fault is a point in time, not a bool. All the
    // named converters share the same one, so they come back together.
    for (SiteSpec& site : sites)
        if (silent->contains(site.where.address))
            site.faults.silentUntil = until;
    return Status::success();
}

} // namespace

// Everything the user typed is checked before a socket is opened: options, folder, sites, faults,
// then rates. The exit code tells the cases apart: 2 for a wrong option or folder, 1 when the
// server cannot listen, 0 after help, version or an ordinary stop.
int main(int argc, char** argv) {
#ifndef _WIN32
    // A log nobody reads any more costs lines, never the process.
    struct sigaction ignore {};
    // With the signal ignored, a write to a closed pipe fails with an error instead; the log's
    // writeSome then returns -1 and its writer thread ends, while the transfers go on. The setting
    // is process-wide and is made before the log's thread starts.
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, nullptr);
#endif
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kt40853-sim"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(build::Version_Text));
    platform::StandardStreams streams;
    QTextStream& err = streams.err;
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "A converter simulator: a TFTP server that keeps bank.bin (only a valid 2048-byte\n"
        "image) and sim40853.sim in FOLDER and serves them back. With --fleet, a plant: every\n"
        "address of the range is a converter of its own, its files in FOLDER/<address>/."));
    parser.addHelpOption();
    // -V, as the other programs take it.
    const QCommandLineOption version({QStringLiteral("V"), QStringLiteral("version")},
                                     QStringLiteral("Displays version information."));
    parser.addOption(version);
    const QCommandLineOption listen(
        QStringLiteral("listen"), QStringLiteral("where to listen (default 127.0.0.1:2007)"),
        QStringLiteral("ADDRESS:PORT"), QStringLiteral("127.0.0.1:2007"));
    const QCommandLineOption dir(QStringLiteral("dir"),
                                 QStringLiteral("the device's files (default: this folder)"),
                                 QStringLiteral("FOLDER"), QStringLiteral("."));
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
    const QCommandLineOption refuseUploads(QStringLiteral("refuse-uploads"),
                                           QStringLiteral("these converters refuse every upload"),
                                           QStringLiteral("ADDRESS,..."));
    const QCommandLineOption restarting(
        QStringLiteral("restarting"),
        QStringLiteral("these converters answer nothing at all for their first seconds, as "
                       "while they restart"),
        QStringLiteral("ADDRESS,..."));
    const QCommandLineOption restartSeconds(
        QStringLiteral("restart-seconds"),
        QStringLiteral("how long --restarting converters are silent (default 10)"),
        QStringLiteral("S"), QStringLiteral("10"));
    const QCommandLineOption corruptStore(
        QStringLiteral("corrupt-store"),
        QStringLiteral("these converters store every image with one byte changed, and serve "
                       "that back"),
        QStringLiteral("ADDRESS,..."));
    const QCommandLineOption corruptFirstStore(
        QStringLiteral("corrupt-first-store"),
        QStringLiteral("these converters keep the first image they take with one byte changed "
                       "(as --corrupt-store), later ones as sent"),
        QStringLiteral("ADDRESS,..."));
    const QCommandLineOption silentAfterWrite(
        QStringLiteral("silent-after-write"),
        QStringLiteral("these converters answer nothing more once they have stored an upload"),
        QStringLiteral("ADDRESS,..."));
    const QCommandLineOption unconfigured(
        QStringLiteral("unconfigured"),
        QStringLiteral("these converters hold no configuration yet: bank.bin is \"file not "
                       "found\"\n(whatever the folder holds) until one is uploaded"),
        QStringLiteral("ADDRESS,..."));
    const QCommandLineOption noOptions(
        QStringLiteral("no-options"),
        QStringLiteral("answer as a minimal RFC 1350 server: every TFTP option is ignored\n"
                       "(512-byte blocks, one at a time, no size)"));
    parser.addOptions({listen, dir, fleet, loss, duplicate, seed, refuseUploads, restarting,
                       restartSeconds, corruptStore, corruptFirstStore, silentAfterWrite,
                       unconfigured, noOptions});
    // parse, unlike process, neither prints nor exits by itself, so errors, --version and --help
    // are handled here by hand, with this program's own exit codes and streams.
    if (!parser.parse(QCoreApplication::arguments())) {
        err << parser.errorText() << Qt::endl;
        return 2;
    }
    if (parser.isSet(version)) {
        streams.out << "kt40853-sim " << build::Version_Text << Qt::endl;
        return 0;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        streams.out << parser.helpText();
        return 0;
    }
    if (!parser.positionalArguments().isEmpty()) {
        err << "kt40853-sim takes no arguments besides its options." << Qt::endl;
        return 2;
    }
    // The folder as given may be a link (the user's choice); it is resolved once here.
    const QString folder = QFileInfo(parser.value(dir)).canonicalFilePath();
    // canonicalFilePath returns an empty text for a path that does not exist; isDir then catches
    // one that is there but is a regular file.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        err << "The folder " << parser.value(dir) << " does not exist." << Qt::endl;
        return 2;
    }
    // A plant is a socket a converter; the rest of the descriptors are the transfers'.
    sim::raiseDescriptorLimit();
    const bool plant = parser.isSet(fleet);
    const std::size_t transfers = plant ? kPlantTransfers : kConverterTransfers;
    // Must come after raiseDescriptorLimit, as largestPlant reads the limit as it stands. Only the
    // chosen branch runs, so with --fleet the value of --listen is not even looked at.
    Result<QList<SiteSpec>> sites =
        plant ? plantSites(parser.value(fleet), folder, sim::largestPlant(transfers))
              : oneSite(parser.value(listen), folder);
    if (!sites.ok()) {
        err << sites.error() << Qt::endl;
        return 2;
    }
    // Changes the sites in place. It comes before the stores are made, since each takes its faults
    // in its constructor.
    if (const Status faulty =
            giveFaults(sites.value(), parser,
                       {{refuseUploads, &sim::ConverterFaults::refusesUploads},
                        {corruptStore, &sim::ConverterFaults::corruptsImages},
                        {corruptFirstStore, &sim::ConverterFaults::corruptsFirstImage},
                        {silentAfterWrite, &sim::ConverterFaults::silentAfterWrite},
                        {unconfigured, &sim::ConverterFaults::unconfigured}},
                       restarting, restartSeconds);
        !faulty.ok()) {
        err << faulty.error() << Qt::endl;
        return 2;
    }
    bool lossOk = false;
    bool duplicateOk = false;
    bool seedOk = false;
    const double lossShare = parser.value(loss).toDouble(&lossOk);
    const double duplicateShare = parser.value(duplicate).toDouble(&duplicateOk);
    const quint32 seedValue = parser.value(seed).toUInt(&seedOk);
    // The seed is an unsigned 32-bit number, so "-1" fails in toUInt and ends here too.
    if (!lossOk || !duplicateOk || !seedOk || lossShare < 0 || lossShare > 1 ||
        duplicateShare < 0 || duplicateShare > 1) {
        err << "--loss and --duplicate take a share from 0 to 1, --seed a number." << Qt::endl;
        return 2;
    }
    const tftp::FaultRates faults{lossShare, duplicateShare, seedValue};
    // One budget shared by all the stores: 256 MiB holds sixteen uploads of the largest size, 16
    // MiB, at once, however many converters the plant has.
    const auto budget = std::make_shared<sim::UploadBudget>(kUploadBudgetBytes);
    QList<tftp::ServedSite> served;
    for (const SiteSpec& site : sites.value())
        served.append(
            {site.where, std::make_shared<sim::ConverterStore>(site.folder, site.faults, budget)});
    tftp::ServerLimits limits;
    limits.transfers = transfers;
    // One kept socket a converter is what largestPlant counts on when it divides by two: 224
    // listening and 224 kept sockets, with the 576 reserved, make exactly 1024. Raising this for a
    // plant means changing that sum as well.
    limits.keptAfterLastAck = plant ? static_cast<std::size_t>(sites->size()) : kConverterKept;
    limits.options = !parser.isSet(noOptions);

    // The log never holds up a transfer or the ending, even when nobody reads it.
    sim::LogWriter log(fileno(stdout));
    // The lambda holds the log by reference, so the log has to be declared before the server:
    // locals are destroyed in reverse order, and the server is gone before the log is.
    auto server = tftp::TftpServer::listen(
        served, [&log](const QString& line) { log.line(line); }, limits, faults);
    if (!server.ok()) {
        err << server.error() << Qt::endl;
        return 1;
    }
    // Any of Ctrl-C, SIGTERM or SIGHUP stops it; a third Ctrl-C ends it at once.
    const platform::StopSignals stopSignals;
    // The address and the folder go into one arg call, which fills both places at once; in
    // separate calls a folder name containing "%1" could be taken for a place to fill.
    log.line(sites->size() == 1
                 ? QStringLiteral("kt40853-sim listening on %1, files in %2")
                       .arg(server.value()->local().text(),
                            QDir::toNativeSeparators(QDir(folder).absolutePath()))
                 : QStringLiteral("kt40853-sim listening on %1 addresses from %2, files in %3")
                       .arg(sites->size())
                       .arg(server.value()->local().text(),
                            QDir::toNativeSeparators(QDir(folder).absolutePath())));
    // The main thread stays in here while the simulator runs; stopSignals outlives the call, so
    // the flag passed in remains valid throughout.
    server.value()->serve(stopSignals.noNewWork());
    // This only queues the line. The log's destructor, run on return, gives the writer up to a
    // tenth of a second to get it out.
    log.line(QStringLiteral("kt40853-sim stopped"));
    return 0;
}
