#pragma once

#include "common/Workstation.h"

#include "plant/ConverterImage.h"
#include "plant/PlantState.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace velmarix::report {

// One recorded change of a converter, as the report lists it.
struct ReportChange {
    QDateTime when; // UTC
    QString user;
    QString host;
    QString program;     // and its version
    QString action;      // English identifier: "update", "restore", …
    QString outcome;     // a state identifier of the JSON output; "unknown" when never completed
    QString imageSha256; // the image sent, hex; empty when none was
};

// An address of the plant and what it ended as.
struct ReportAddress {
    std::uint32_t address = 0;
    PlantState state = PlantState::NotLookedAt;
};

// A converter of the plant: what it holds and whether that is what its configuration builds.
struct ReportConverter {
    std::uint32_t address = 0;
    PlantState state = PlantState::Converter; // in step, differs, not built, or converter when
                                              // no configuration is on the workstation
    QString reason;                           // why it could not be compared, when it could not
    QByteArray image;                         // the 2048 bytes read back (or last known)
    QString configuration;                    // empty: none on this workstation
    QList<UserFieldDifference> differences;   // the settings that differ
    QStringList otherFields;                  // the image's other fields that differ
    QString firmwareSha256;                   // hex; empty when it was not read
    QList<ReportChange> history;              // oldest first
};

// The plant as the report shows it. Built by whoever gathers (the network, the history, the
// Plant window's rows); the renderers only read it.
struct ReportData {
    QDateTime made; // UTC
    QString user;   // the login
    QString host;   // the workstation
    QString program;
    bool offline = false;                 // from the history's last known state, not the network
    QStringList ranges;                   // as given: "10.0.0.0/24", or the addresses file's name
    std::vector<ReportAddress> addresses; // every address looked at, in address order
    QList<ReportConverter> converters;    // in address order
    QString journalLastSha256;            // empty: no journal on this workstation
};

// The SHA-256 of `bytes` in lower-case hex, as the report shows it.
inline QString sha256Text(const QByteArray& bytes) {
    return QString::fromLatin1(sha256Hex(bytes));
}

} // namespace velmarix::report
