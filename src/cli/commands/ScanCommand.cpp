// scan: which converters answer in an address range, and what each holds.

#include "cli/BusyTries.h"
#include "cli/CliContext.h"
#include "cli/ImageReportText.h"
#include "cli/ParallelReport.h"
#include "cli/PlantArguments.h"
#include "cli/PlantStates.h"
#include "cli/ProgressLine.h"
#include "common/Ipv4Text.h"
#include "common/TerminalText.h"
#include "fleet/PlantSummary.h"
#include "fleet/ScanWork.h"
#include "plant/AddressRange.h"
#include "plant/ConverterImage.h"
#include "plant/ScanCsv.h"
#include "platform/StandardStream.h"
#include "platform/StopSignals.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <optional>

namespace velmarix::cli {

namespace {

using fleet::Probe;

// The option's description below repeats this limit as text, and the default of 64 as well, so
// they have to be changed together.
constexpr int kMaxParallel = 256;

// The options live at file scope because scanCommand registers the same objects that runScan later
// looks up in the parser.
const QCommandLineOption parallel(QStringLiteral("parallel"),
                                  QStringLiteral("addresses looked at once (1-256, default 64)"),
                                  QStringLiteral("N"), QString::number(fleet::ScanParallel));
const QCommandLineOption json(QStringLiteral("json"),
                              QStringLiteral("print one JSON object per address"));
const QCommandLineOption csv(QStringLiteral("csv"),
                             QStringLiteral("print the converters as a batch file"));

using fleet::stateOf;

// What a converter's image holds, for scripts: numbers as numbers, no gateway as null.
QJsonObject converterJson(const ImageReport& r) {
    // fromLatin1 maps each byte of the name to one character, so a script gets bytes outside ASCII
    // too. converterLine uses printableBytes instead, as its text may land on a terminal.
    return {{"station_name", QString::fromLatin1(r.stationName)},
            {"ip", dottedOctets(r.ipAddress)},
            {"mask", dottedOctets(r.subnetMask)},
            {"gateway", hasGateway(r) ? QJsonValue(dottedOctets(r.gateway)) : QJsonValue()},
            {"id", r.slaveId},
            {"bytes_in", r.bytesIn},
            {"bytes_out", r.bytesOut}};
}

// The text counterpart of converterJson: a missing gateway reads "none" here where the JSON has
// null.
QString converterLine(const ImageReport& r) {
    const bool gateway = hasGateway(r);
    return QStringLiteral("\"%1\" ip %2 mask %3 gateway %4 id %5 in %6 out %7")
        .arg(printableBytes(r.stationName), dottedOctets(r.ipAddress), dottedOctets(r.subnetMask),
             gateway ? dottedOctets(r.gateway) : QStringLiteral("none"))
        .arg(r.slaveId)
        .arg(r.bytesIn)
        .arg(r.bytesOut);
}

// The converters are gathered first and handed over as one list, because a station name used twice
// can only be noticed with all of them at hand. Probes of other kinds are left out.
void printCsv(QTextStream& out, const std::vector<Probe>& probes, bool toTerminal) {
    QList<ScannedConverter> converters;
    for (const Probe& probe : probes)
        if (probe.kind == Probe::Kind::Converter)
            converters << ScannedConverter{probe.address, probe.image};
    out << scanCsvText(converters, toTerminal);
}

// Checks the arguments, probes the range, then prints in one of three forms. Every argument error
// returns through usage() before the work is built, so a mistyped option sends nothing to the
// plant.
ExitCode runScan(CliContext& context, const QCommandLineParser& parser) {
    // front() needs a positional argument to be there. Nothing here checks it: the counts of 1 and
    // 1 in scanCommand's entry have to guarantee it.
    const Result<std::vector<std::uint32_t>> range =
        parseAddressRange(parser.positionalArguments().front());
    if (!range.ok())
        return context.usage(range.error());
    const Result<int> workers = parallelFrom(parser, parallel, kMaxParallel);
    if (!workers.ok())
        return context.usage(workers.error());
    // Both forms claim standard output, and a mix would be neither a batch file nor JSON lines.
    if (parser.isSet(json) && parser.isSet(csv))
        return context.usage(QStringLiteral("--json and --csv cannot be given together"));
    fleet::ScanSettings settings;
    settings.parallel = workers.value();
    if (const Result<updater::BusyRetry> busy = busyRetryFrom(parser); busy.ok())
        settings.limits.busy = busy.value();
    else
        return context.usage(busy.error());
    if (const std::optional<ExitCode> stop = refuseWithoutEcho(context))
        return *stop;

    fleet::ScanWork work(range.value(), settings);
    const fleet::Tally& tally = work.tally();
    // Held in an optional so that the line can be ended before the results are printed, while the
    // work it reads from lives on.
    std::optional<ProgressLine> progress(std::in_place, [&]() -> ProgressLine::Progress {
        // The busy part appears only while converters wait for another try, for example "12
        // converters, 3 busy, asked again soon".
        return {tally.done, tally.total,
                QStringLiteral("%1 converters").arg(tally.found.load()) +
                    (tally.waiting > 0
                         ? QStringLiteral(", %1 busy, asked again soon").arg(tally.waiting.load())
                         : QString())};
    });
    // No callback is given, unlike in the undo command: the scan only hands the two stop flags to
    // the work and prints nothing at the moment of the signal.
    const platform::StopSignals interrupt;
    ThreadsReport news(context); // the rows are printed in address order, once all are looked at
    const fleet::WorkEnd end =
        withSignal(work.run({interrupt.noNewWork(), interrupt.stopRunning()}, news), interrupt);
    // The progress line has to go before anything else is written, or the report and the rows
    // would mix with it.
    progress.reset();
    news.report();

    const std::vector<Probe>& probes = work.probes();
    const StateCounts counts = work.counts();
    const int busy = counts[PlantState::Busy];
    const int notLooked = counts[PlantState::NotLookedAt];
    const int fresh = counts[PlantState::New];
    // New, busy and unvisited addresses are mentioned only when there are some. With 3 converters,
    // 2 other devices and 251 silent addresses it reads "3 converters, 2 answering but no
    // converter, 251 silent".
    const QString summary =
        QStringLiteral("%1 converters, ").arg(counts[PlantState::Converter]) +
        (fresh > 0 ? QStringLiteral("%1 new, no configuration, ").arg(fresh) : QString()) +
        QStringLiteral("%1 answering but no converter, %2 silent")
            .arg(counts[PlantState::NoConverter])
            .arg(counts[PlantState::Silent]) +
        (busy > 0 ? QStringLiteral(", %1 busy, not read").arg(busy) : QString()) +
        (notLooked > 0 ? QStringLiteral(", %1 not looked at").arg(notLooked) : QString());
    // Whether standard output is a terminal is asked here and passed down to scanCsvText, so that
    // the text can differ between a screen and a file.
    if (parser.isSet(csv)) {
        printCsv(context.out, probes, platform::isTerminal(platform::kStandardOutput));
        // The file holds only converters: what was seen goes where a person reads it.
        context.err << summary << Qt::endl;
    } else if (parser.isSet(json)) {
        // Every address gets an object here, silent and unvisited ones included, so a script can
        // account for the whole range. The text form below leaves those two out.
        for (const Probe& probe : probes) {
            QJsonObject object{{"address", dottedText(probe.address)},
                               {"state", stateId(stateOf(probe.kind))}};
            // Only a probe of kind Converter has its image inspected; the others give a reason
            // instead, if they have one.
            if (probe.kind == Probe::Kind::Converter)
                object.insert("converter", converterJson(inspectImage(probe.image)));
            else if (!probe.reason.isEmpty())
                object.insert("reason", probe.reason);
            printJsonLine(context.out, object);
        }
        printJsonLine(context.out, fleet::summaryJson(counts,
                                                      {PlantState::Converter, PlantState::New,
                                                       PlantState::NoConverter, PlantState::Silent,
                                                       PlantState::Busy, PlantState::NotLookedAt},
                                                      end));
    } else {
        // Silent and unvisited addresses have no branch and show up only in the summary's counts.
        // The labels are padded to 16 characters, so a new one needs the same width to keep the
        // columns straight.
        for (const Probe& probe : probes) {
            if (probe.kind == Probe::Kind::Converter)
                context.out << dottedText(probe.address) << "  converter     "
                            << converterLine(inspectImage(probe.image)) << "\n";
            else if (probe.kind == Probe::Kind::New)
                context.out << dottedText(probe.address) << "  new           " << probe.reason
                            << "\n";
            else if (probe.kind == Probe::Kind::NoConverter)
                context.out << dottedText(probe.address) << "  no converter  " << probe.reason
                            << "\n";
            else if (probe.kind == Probe::Kind::Busy)
                context.out << dottedText(probe.address) << "  busy          " << probe.reason
                            << "\n";
        }
        context.out << summary << "\n";
    }
    // The message speaks of addresses not read as soon as one stayed busy, even if others were
    // never looked at. With 3 of 256 not done and one of them busy it says "3 of 256 addresses
    // were not read". Silent addresses are a normal result, hence Success as the code for a
    // complete scan.
    return finishPlantWork(
        context, end,
        busy > 0
            ? QStringLiteral("%1 of %2 addresses were not read").arg(end.notDone).arg(probes.size())
            : QStringLiteral("%1 of %2 addresses were not looked at")
                  .arg(end.notDone)
                  .arg(probes.size()),
        ExitCode::Success);
}

} // namespace

// An option must be in this list for the parser to accept it, including the busy-tries one that
// busyRetryFrom reads. The limits and exit codes in the help are plain text and must be kept in
// step with the code by hand.
Command scanCommand() {
    return {
        QStringLiteral("scan"),
        QStringLiteral("RANGE [--parallel N] [--busy-tries N] [--json | --csv]"),
        QStringLiteral("find the converters in an address range"),
        QStringLiteral(
            "Pings each address of RANGE once (1 s), many at a time and at most 200 a "
            "second, and asks\neach that answers for its configuration image over TFTP "
            "(read only). Prints one line\nper answering address, sorted by address: a "
            "converter (a valid 2048-byte image) with what\nit holds, or why it is no "
            "converter; then a count of each kind. A converter that answers busy (it "
            "serves\nanother "
            "transfer) is asked again, --busy-tries times in all; still busy, it is reported\nas "
            "busy, not read, and the scan exits 1. --csv prints the\nconverters as a "
            "file that batch takes as it is (names from the station names: each\ncharacter "
            "but a letter, a digit, - and _ becomes _; a name given twice gets the "
            "address),\nwith an address column saying where each answered (the counts go to "
            "stderr). Ctrl-C "
            "looks at\nno further address, a second stops those under way; a scan that "
            "could not look at every\naddress says so on stderr and exits 130 after Ctrl-C "
            "(128 + the signal), 1 otherwise."),
        {{QStringLiteral("RANGE"),
          QStringLiteral("A.B.C.D/N (N from 16 to 32) or A.B.C.D-A.B.C.E")}},
        1,
        1,
        {parallel, busyTriesOption(), json, csv},
        runScan};
}

} // namespace velmarix::cli
