// report: the commissioning report of a plant, as HTML and PDF, with a SHA-256 manifest.

#include "cli/CliContext.h"
#include "cli/ParallelReport.h"
#include "cli/PlantArguments.h"
#include "cli/PlantStates.h"
#include "cli/ProgressLine.h"
#include "common/BuildSettings.h"
#include "fleet/PlantPace.h"
#include "fleet/PlantPlan.h"
#include "plant/AddressRange.h"
#include "plant/WorkstationConfigurations.h"
#include "platform/StopSignals.h"
#include "report/JournalHistory.h"
#include "report/ReportColours.h"
#include "report/ReportFiles.h"
#include "report/ReportGathering.h"

#include <QDir>
#include <QFileInfo>

#include <atomic>
#include <optional>

namespace velmarix::cli {

namespace {

// Writes the commissioning report of a set of converters. runReport checks the arguments,
// targetsOf turns them into a list of addresses, and the recorded history is read before the
// network is touched. The state of each address then comes from the history with --offline, or
// from reading the converters several at a time. Both ways fill the same list, which is joined
// with the workstation's configurations and the history into one ReportData that
// report::writeReport turns into the files. An interrupted reading ends before anything is
// written.
const QCommandLineOption addressesFile(
    QStringLiteral("addresses"),
    QStringLiteral("the converters to report on: a file with the columns name and address"),
    QStringLiteral("FILE.csv"));
const QCommandLineOption html(QStringLiteral("html"),
                              QStringLiteral("write the report as one self-contained HTML file"),
                              QStringLiteral("FILE"));
const QCommandLineOption pdf(QStringLiteral("pdf"), QStringLiteral("write the report as a PDF"),
                             QStringLiteral("FILE"));
const QCommandLineOption
    offline(QStringLiteral("offline"),
            QStringLiteral("report the history's last known state without asking the network"));

// The targets the arguments name; a failure is the exit code to stop with, said.
std::optional<QList<report::ReportTarget>>
targetsOf(CliContext& context, const QCommandLineParser& parser, std::optional<ExitCode>& stop) {
    // There are three ways out: no value with stop set, a filled list, or an empty list, which is
    // a valid answer and not a failure.
    QList<report::ReportTarget> targets;
    if (parser.isSet(addressesFile)) {
        const fleet::PlantPlan plan =
            fleet::planFromFile(parser.value(addressesFile), context.state.Dir_Projects,
                                context.state.Lang_Strings, false);
        // The refusals have been printed when this is true, so the caller only has to return the
        // exit code.
        if (printRefusals(context, plan)) {
            stop = ExitCode::Refused;
            return std::nullopt;
        }
        // A row of the file brings its configuration along, while an address from a range below
        // has none attached and goes in with std::nullopt.
        for (const fleet::PlantTarget& target : plan.targets)
            targets << report::ReportTarget{
                target.address,
                WorkstationConfiguration{target.name, target.projectDir, std::nullopt}};
        return targets;
    }
    // runReport lets a call with neither RANGE nor --addresses through only with --offline, so an
    // empty list gets no further than lastKnownState.
    if (parser.positionalArguments().isEmpty())
        return targets;
    // The command allows one positional argument at most, so front() is the whole range.
    const Result<std::vector<std::uint32_t>> range =
        parseAddressRange(parser.positionalArguments().front());
    if (!range.ok()) {
        stop = context.usage(range.error());
        return std::nullopt;
    }
    for (const std::uint32_t address : range.value())
        targets << report::ReportTarget{address, std::nullopt};
    return targets;
}

ExitCode runReport(CliContext& context, const QCommandLineParser& parser) {
    // The three usage checks come before any file is opened. This one also ensures that at least
    // one output path is set further down.
    if (!parser.isSet(html) && !parser.isSet(pdf))
        return context.usage(QStringLiteral("report needs --html FILE, --pdf FILE or both"));
    // Without this check targetsOf would take the file and silently ignore the range.
    if (parser.isSet(addressesFile) && !parser.positionalArguments().isEmpty())
        return context.usage(QStringLiteral("RANGE and --addresses cannot be given together"));
    if (!parser.isSet(offline) && !parser.isSet(addressesFile) &&
        parser.positionalArguments().isEmpty())
        return context.usage(QStringLiteral("report needs RANGE or --addresses FILE.csv"));
    std::optional<ExitCode> stop;
    const std::optional<QList<report::ReportTarget>> targets = targetsOf(context, parser, stop);
    // Reading stop is valid here because both paths of targetsOf that return no value set it
    // first.
    if (!targets)
        return *stop;

    report::ReportData data;
    // Taken before the converters are read, so it marks the start of the work, in UTC.
    data.made = QDateTime::currentDateTimeUtc();
    data.user = loginName();
    data.host = workstationName();
    data.program = QStringLiteral("velmarix-cli %1").arg(QLatin1String(build::Version_Text));
    data.offline = parser.isSet(offline);
    // Only the file's name goes into the report, without the folder it lies in.
    if (parser.isSet(addressesFile))
        data.ranges << QFileInfo(parser.value(addressesFile)).fileName();
    else if (!parser.positionalArguments().isEmpty())
        data.ranges << parser.positionalArguments().front();
    const QList<WorkstationConfiguration> configurations =
        workstationConfigurations(context.state.Dir_Projects);

    // The history: each converter's changes and the journal's last entry. A history that
    // cannot be read or does not hold makes no report.
    Result<report::RecordedHistory> read = report::readRecordedHistory(context.state.Dir_Data);
    // This stands ahead of the network reading, so a history that cannot be read ends the command
    // before a converter is asked.
    if (!read.ok())
        return context.refuse(QStringLiteral("report: %1; nothing was written").arg(read.error()));
    const report::RecordedHistory history = std::move(read.value());
    QList<report::FoundAddress> found;
    // With --offline nothing below changes end, so the closing call then gets it as it was
    // constructed.
    fleet::WorkEnd end;
    if (data.offline) {
        found = report::lastKnownState(history, *targets);
    } else {
        // Only a reading over the network needs this check, so an offline report can be made where
        // echo is refused.
        if (const std::optional<ExitCode> noEcho = refuseWithoutEcho(context))
            return *noEcho;
        // Atomic because readTargets counts it up from its work while the progress line reads it.
        // It is declared before progress, which holds a reference to it.
        std::atomic<int> looked = 0;
        // Held in an optional so that reset() can end the live line before the function does.
        std::optional<ProgressLine> progress(std::in_place, [&]() -> ProgressLine::Progress {
            return {looked, static_cast<qint64>(targets->size()), QString()};
        });
        // It gives two tokens: noNewWork keeps further addresses from being started, stopRunning
        // ends the readings under way.
        const platform::StopSignals interrupt;
        found = report::readTargets(*targets, fleet::ScanParallel, interrupt.noNewWork(),
                                    interrupt.stopRunning(), [&looked] { ++looked; });
        // The live line is taken away before any closing message is printed, so that the two do
        // not mix on the terminal.
        progress.reset();
        for (const report::FoundAddress& f : found)
            if (f.state == PlantState::NotLookedAt || f.state == PlantState::Busy) {
                // Busy and never looked at count alike: with 10 addresses, 2 of them busy and 1
                // not looked at, notDone is 3.
                ++end.notDone;
                // Each hit overwrites the reason, so the one of the last such address in the list
                // is kept.
                end.notDoneWhy = f.reason;
            }
        end.stopped = interrupt.noNewWork().stop_requested();
        // The signal is added after the counting, and interrupted() is asked on the result, so
        // this has to come before the test below.
        end = withSignal(end, interrupt);
        // A report a customer keeps says what the plant is: one cut short is not written.
        if (end.interrupted())
            return finishPlantWork(context, end,
                                   QStringLiteral("%1 of %2 addresses were not read; no report "
                                                  "was written")
                                       .arg(end.notDone)
                                       .arg(found.size()),
                                   ExitCode::Refused);
    }
    // Found states go in before the history; the targets are passed too, since they carry the
    // configurations named in the plan file.
    report::addFound(data, *targets, found, configurations);
    report::addHistory(data, history);

    report::ReportOutputs outputs;
    // An option that was not given yields an empty path here, which is how writeReport learns that
    // only one of the two files is wanted.
    outputs.html = parser.value(html);
    outputs.pdf = parser.value(pdf);
    const Result<report::WrittenReport> written = report::writeReport(
        data, context.state.Lang_Strings, report::ReportLook{report::reportStateColour}, outputs,
        context.state.Dir_Projects);
    // The lines that name the files come after this test, so "wrote" is printed only for a report
    // that was written.
    if (!written.ok())
        return context.refuse(written.status());
    for (const QString& file : written->files)
        context.out << "wrote " << QDir::toNativeSeparators(file) << "\n";
    context.out << "wrote " << QDir::toNativeSeparators(written->manifest)
                << " (check it with sha256sum -c in its folder)\n"
                << data.converters.size() << " converters, " << data.addresses.size()
                << " addresses\n";
    // Busy or unread addresses are in the report as such; the exit code says it is not whole.
    return finishPlantWork(
        context, end,
        QStringLiteral("%1 of %2 addresses were not read").arg(end.notDone).arg(found.size()),
        ExitCode::Success);
}

} // namespace

// The positional argument is optional (0 to 1) because --addresses or --offline can stand in for
// RANGE. Which combinations are valid is decided in runReport, not by these limits.
Command reportCommand() {
    return {
        QStringLiteral("report"),
        QStringLiteral("[RANGE | --addresses FILE.csv] [--html FILE] [--pdf FILE] [--offline]"),
        QStringLiteral("write the plant's commissioning report"),
        QStringLiteral(
            "Reads each converter of RANGE, or of FILE.csv's address column (with the "
            "configuration its\nname column gives), as scan does, compares what it holds with "
            "its configuration on this\nworkstation, and writes the commissioning report: the "
            "plant (when, by whom, on which\nworkstation), the count of each state, the map of "
            "the addresses, a table of every\nconverter (its settings, whether it is in step "
            "with its configuration, the SHA-256 of\nits image), each converter's history and "
            "the journal's last entry. --html writes one\nself-contained HTML file, --pdf an A4 "
            "PDF; FILE.sha256 beside the first lists the\nSHA-256 of each (sha256sum -c checks "
            "it in that folder). The texts are in the\nconfigurator's language. The files are "
            "written all or none: a failure keeps the old\nones. Ctrl-C writes nothing and exits "
            "130; addresses that could not be read (busy)\nare reported as such and the command "
            "exits 1. --offline reports the history's last\nknown state without asking the "
            "network."),
        {{QStringLiteral("RANGE"), QStringLiteral("A.B.C.D/N (N from 16 to 32) or A.B.C.D-A.B.C.E"),
          QStringLiteral("[RANGE]")}},
        0,
        1,
        {addressesFile, html, pdf, offline},
        runReport};
}

} // namespace velmarix::cli
