#pragma once

#include "plant/ConverterImage.h"
#include "plant/PlantState.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <stop_token>

namespace velmarix {
class LangStrings;
}

namespace velmarix::fleet {

// Whether the converter at an address holds what its configuration builds now.
struct ConverterAudit {
    PlantState state = PlantState::NotLookedAt; // in step, differs, not built, no converter,
                                                // silent; not looked at when stopped
    QString reason;
    QList<UserFieldDifference> fields; // the settings that differ
    QStringList otherFields;           // the image's fields outside the settings that differ
};

// Builds the image of the configuration in `projectDir` (not its bank.bin, which may be stale),
// pings `address` once and compares what it serves.
ConverterAudit auditConverter(const QString& projectDir, std::uint32_t address,
                              std::stop_token stop = {});

// Whether `held` (a converter's image) is `built` (what its configuration builds): in step, or
// differs with the settings and other fields that do.
ConverterAudit compareImages(const QByteArray& built, const QByteArray& held);
// The same against the image the configuration in `projectDir` builds now; not built when it
// cannot be.
ConverterAudit compareWithConfiguration(const QString& projectDir, const QByteArray& held);

// What differs, a line each: the settings in the Set Communication dialog's words with both
// values, then the image's other fields that differ.
QStringList differenceLines(const ConverterAudit& audit, const LangStrings& texts);

} // namespace velmarix::fleet
