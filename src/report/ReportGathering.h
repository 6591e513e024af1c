#pragma once

#include "plant/WorkstationConfigurations.h"
#include "report/ReportData.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

namespace velmarix::report {

// An address to report on and, when the caller knows it (an addresses file names it), the
// configuration its converter belongs to; else the workstation's configuration at that address
// (or at the IP the converter holds) is taken.
struct ReportTarget {
    std::uint32_t address = 0;
    std::optional<WorkstationConfiguration> configuration;
};

// Where the report's converters stand: the address, what it ended as, the image it holds.
struct FoundAddress {
    std::uint32_t address = 0;
    PlantState state = PlantState::NotLookedAt; // converter, no converter, silent, busy, …
    QString reason;
    QByteArray image; // a converter's
    QString firmwareSha256;
};

// Fills `data`'s addresses and converters from what was found: each converter compared with its
// configuration (`targets`' or the workstation's), in step, differs (the settings named), not
// built, or a converter without one.
void addFound(ReportData& data, const QList<ReportTarget>& targets,
              const QList<FoundAddress>& found,
              const QList<WorkstationConfiguration>& configurations);

// Reads each target's converter as scan does (a ping, then its image, read only), `parallel`
// at once; none is started once `noNewWork` is asked, those running stop on `stopRunning`
// (their addresses end as not looked at). `done` hears each address finished.
QList<FoundAddress> readTargets(const QList<ReportTarget>& targets, int parallel,
                                std::stop_token noNewWork, std::stop_token stopRunning,
                                const std::function<void()>& done = {});

// One change the history recorded, with what the converter held once it ended.
struct RecordedChange {
    std::uint32_t address = 0;
    QString configuration;
    ReportChange change;
    QByteArray imageAfter;  // the image it held after the change (what was read back, or what it
                            // held before when nothing was sent); empty when unknown
    QString firmwareSha256; // the firmware it held after, when known
};

// The history as the report reads it: every change, oldest first, and the SHA-256 of the
// journal's last whole entry.
struct RecordedHistory {
    QList<RecordedChange> changes;
    QString lastEntrySha256;
};

// The plant as the history last knew it, without asking the network: each address the history
// names (or those of `targets`, when given), its last known image compared with the
// workstation's configuration. An address whose last change failed or never ended (its image
// not known after it) is not looked at: what it holds is never guessed.
QList<FoundAddress> lastKnownState(const RecordedHistory& history,
                                   const QList<ReportTarget>& targets);

// Gives each converter of `data` its recorded changes, and `data` the journal's last entry.
void addHistory(ReportData& data, const RecordedHistory& history);

} // namespace velmarix::report
