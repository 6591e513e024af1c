/*
 * Gathers what the report says about each address. A list of found addresses comes either from
 * reading the network or from the recorded history, and both have the same form, so addFound can
 * take either. It compares each converter with its configuration and fills the report's address
 * and converter lists. addHistory must run after it, because it attaches changes only to
 * converters already in the data.
 */
#include "report/ReportGathering.h"

#include "common/Ipv4Text.h"
#include "fleet/ConverterAudit.h"
#include "fleet/ConverterProbe.h"
#include "fleet/ParallelRun.h"
#include "fleet/PlantPace.h"
#include "image/ImageInspect.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <map>

namespace velmarix::report {

void addFound(ReportData& data, const QList<ReportTarget>& targets,
              const QList<FoundAddress>& found,
              const QList<WorkstationConfiguration>& configurations) {
    // Holds pointers into targets, which must stay unchanged while they are used. When an address
    // occurs twice, the later target replaces the earlier.
    QHash<std::uint32_t, const ReportTarget*> targetOf;
    for (const ReportTarget& target : targets)
        targetOf.insert(target.address, &target);
    QList<FoundAddress> sorted = found;
    // Works on a copy, so the caller's order is left alone. Entries with equal addresses keep
    // their order.
    std::stable_sort(
        sorted.begin(), sorted.end(),
        [](const FoundAddress& a, const FoundAddress& b) { return a.address < b.address; });
    for (const FoundAddress& f : sorted) {
        // Only a converter has an image to compare; the others go into the address list alone.
        if (f.state != PlantState::Converter) {
            data.addresses.push_back({f.address, f.state});
            continue;
        }
        ReportConverter converter;
        converter.address = f.address;
        converter.image = f.image;
        converter.firmwareSha256 = f.firmwareSha256;
        const ReportTarget* target = targetOf.value(f.address);
        // A configuration named by the target wins. Otherwise one is sought among the
        // workstation's, by the address asked and by the IP address inside the image.
        std::optional<WorkstationConfiguration> configuration =
            target && target->configuration
                ? target->configuration
                : matchingConfiguration(configurations, f.address,
                                        octetsValue(inspectImage(f.image).ipAddress));
        // Without a configuration the state stays Converter and the name stays empty, which the
        // HTML shows as no configuration.
        if (configuration) {
            const fleet::ConverterAudit audit =
                fleet::compareWithConfiguration(configuration->projectDir, f.image);
            converter.configuration = configuration->name;
            converter.state = audit.state;
            converter.reason = audit.reason;
            converter.differences = audit.fields;
            converter.otherFields = audit.otherFields;
        }
        // Comes after the comparison, so the counts and the map show its outcome and not just that
        // a converter was there.
        data.addresses.push_back({f.address, converter.state});
        data.converters << converter;
    }
}

QList<FoundAddress> readTargets(const QList<ReportTarget>& targets, int parallel,
                                std::stop_token noNewWork, std::stop_token stopRunning,
                                const std::function<void()>& done) {
    // Sized before the jobs start. Each job writes only the element of its own index, so the list
    // must not be resized or copied while they run.
    QList<FoundAddress> found(targets.size());
    // Addresses are filled in first, so one whose job never starts still appears, as not looked
    // at.
    for (qsizetype i = 0; i < targets.size(); ++i)
        found[i].address = targets[i].address;
    fleet::ProbeLimits limits;
    limits.busy.noNewTry = noNewWork;
    fleet::runInParallel(static_cast<std::size_t>(targets.size()), parallel,
                         fleet::NewAddressSpacing, noNewWork, [&](std::size_t i) {
                             const auto at = static_cast<qsizetype>(i);
                             const fleet::Probe probe = fleet::probeAddress(
                                 targets[at].address, static_cast<std::uint16_t>(i + 1), limits,
                                 stopRunning);
                             found[at].state = fleet::stateOf(probe.kind);
                             // The firmware digest is not set here, so it stays empty and the
                             // report shows it as not read.
                             found[at].reason = probe.reason;
                             if (probe.kind == fleet::Probe::Kind::Converter)
                                 found[at].image = probe.image;
                             // Runs inside the job, so the callback must cope with being called
                             // from whichever thread runs it.
                             if (done)
                                 done();
                         });
    return found;
}

QList<FoundAddress> lastKnownState(const RecordedHistory& history,
                                   const QList<ReportTarget>& targets) {
    // Each change overwrites the one before for its address, so the history must run from oldest
    // to newest. The map's key order also puts the result in address order when no targets are
    // given.
    std::map<std::uint32_t, FoundAddress> last;
    for (const RecordedChange& recorded : history.changes) {
        FoundAddress& f = last[recorded.address];
        f.address = recorded.address;
        if (recorded.imageAfter.isEmpty()) {
            // A change that failed or never ended may have left anything: not known, not guessed.
            f = FoundAddress{};
            // The reset also drops the image of earlier changes and the address, which is why the
            // address is set again. A later change with a known image makes the entry known once
            // more.
            f.address = recorded.address;
            f.reason = QStringLiteral("what it holds after its last change is not known");
            continue;
        }
        f.state = PlantState::Converter;
        f.image = recorded.imageAfter;
        f.firmwareSha256 = recorded.firmwareSha256;
    }
    QList<FoundAddress> found;
    if (targets.isEmpty()) {
        for (const auto& [address, f] : last)
            found << f;
        return found;
    }
    // Follows the targets' order with one entry for each. An address the history does not name
    // ends as not looked at, with no reason.
    for (const ReportTarget& target : targets) {
        const auto at = last.find(target.address);
        FoundAddress unknown;
        unknown.address = target.address;
        found << (at != last.end() ? at->second : unknown);
    }
    return found;
}

void addHistory(ReportData& data, const RecordedHistory& history) {
    QHash<std::uint32_t, ReportConverter*> converterAt;
    // Keeps pointers into the converter list, which must not grow or shrink until the loop below
    // is done.
    for (ReportConverter& converter : data.converters)
        converterAt.insert(converter.address, &converter);
    // Changes to addresses without a converter in the report are passed over. Appending in order
    // keeps each history oldest first, which the HTML relies on to find the last change.
    for (const RecordedChange& recorded : history.changes)
        if (ReportConverter* converter = converterAt.value(recorded.address))
            converter->history << recorded.change;
    data.journalLastSha256 = history.lastEntrySha256;
}

} // namespace velmarix::report
