/*
 * Builds a configuration's image in memory and compares it byte for byte with what a converter
 * holds. Both ways in, one that reads the converter and one that is given its bytes, end in
 * `compareImages`, and `differenceLines` turns the result into text.
 */
#include "fleet/ConverterAudit.h"

#include "fleet/ConverterProbe.h"
#include "image/DeviceImage.h"
#include "plant/DifferenceText.h"
#include "projects/ProjectFolders.h"
#include "steps/DeviceImageUnit.h"

namespace velmarix::fleet {

ConverterAudit auditConverter(const QString& projectDir, std::uint32_t address,
                              std::stop_token stop) {
    ConverterAudit audit;
    DeviceImage built;
    // Built before the address is asked, so a configuration that cannot be built costs no network
    // wait and ends as NotBuilt even when the converter is silent.
    if (const Status made = built.Make_Bin(parGenPath(projectDir)); !made.ok()) {
        audit.state = PlantState::NotBuilt;
        audit.reason = made.error();
        return audit;
    }
    const Probe probe = probeAddress(address, 1, ProbeLimits{}, std::move(stop));
    switch (probe.kind) {
    case Probe::Kind::Silent:
        audit.state = PlantState::Silent;
        return audit;
    case Probe::Kind::New:
        audit.state = PlantState::New;
        audit.reason = probe.reason;
        return audit;
    case Probe::Kind::NoConverter:
        audit.state = PlantState::NoConverter;
        audit.reason = probe.reason;
        return audit;
    case Probe::Kind::Busy:
        audit.state = PlantState::Busy;
        audit.reason = probe.reason;
        return audit;
    case Probe::Kind::Stopped:
        audit.reason = probe.reason; // not looked at, and why when it was not a stop
        return audit;
    case Probe::Kind::Converter:
        break;
    }
    return compareImages(built.image(), probe.image);
}

// The bytes alone decide the state; the two lists only explain it. Both lists take the built image
// first and the held one second.
ConverterAudit compareImages(const QByteArray& built, const QByteArray& held) {
    ConverterAudit audit;
    if (held == built) {
        audit.state = PlantState::InStep;
        return audit;
    }
    audit.state = PlantState::Differs;
    audit.fields = userFieldDifferences(inspectImage(built), inspectImage(held));
    audit.otherFields = differingImageFields(built, held, FieldsCompared::Fixed);
    return audit;
}

// Asks nothing of the network: `held` was read by the caller.
ConverterAudit compareWithConfiguration(const QString& projectDir, const QByteArray& held) {
    DeviceImage built;
    if (const Status made = built.Make_Bin(parGenPath(projectDir)); !made.ok()) {
        ConverterAudit audit;
        audit.state = PlantState::NotBuilt;
        audit.reason = made.error();
        return audit;
    }
    return compareImages(built.image(), held);
}

// An audit without listed fields gives no lines, whatever its state, so an empty result does not
// by itself mean in step.
QStringList differenceLines(const ConverterAudit& audit, const LangStrings& texts) {
    QStringList lines;
    for (const UserFieldDifference& field : audit.fields)
        lines << differenceText(field, texts);
    for (const QString& field : audit.otherFields)
        lines << QStringLiteral("%1 (a field outside the settings) differs").arg(field);
    return lines;
}

} // namespace velmarix::fleet
