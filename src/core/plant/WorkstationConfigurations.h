#pragma once

#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

namespace velmarix {

// A configuration on this workstation and the IP address its ParGen.xml gives the converter.
struct WorkstationConfiguration {
    QString name;
    QString projectDir;
    std::optional<std::uint32_t> ip; // nothing when its file gives none that can be read
};

// Every configuration in `dirProjects`, sorted by name.
QList<WorkstationConfiguration> workstationConfigurations(const QString& dirProjects);

// The configuration whose IP is `address`, or, failing that, `configuredIp`; nothing when
// none is (the first by name when several are).
std::optional<WorkstationConfiguration>
matchingConfiguration(const QList<WorkstationConfiguration>& configurations, std::uint32_t address,
                      std::optional<std::uint32_t> configuredIp);

} // namespace velmarix
