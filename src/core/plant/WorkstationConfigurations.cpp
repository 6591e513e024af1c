/*
 * Lists the local configurations with the IP each one gives its converter, and finds the one that
 * belongs to a converter by that IP.
 */
#include "plant/WorkstationConfigurations.h"

#include "common/Ipv4Text.h"
#include "common/Paths.h"
#include "pargen/ParGenFile.h"
#include "projects/ProjectFolders.h"

#include <algorithm>

namespace velmarix {

QList<WorkstationConfiguration> workstationConfigurations(const QString& dirProjects) {
    QList<WorkstationConfiguration> configurations;
    QStringList names = Load_Existing_Configuration(dirProjects);
    // The folder listing comes unsorted; matchingConfiguration relies on this order to pick the
    // first by name.
    std::sort(names.begin(), names.end());
    for (const QString& name : names) {
        WorkstationConfiguration configuration{name, joinPath(dirProjects, name), std::nullopt};
        // A configuration whose file cannot be read is still listed, without an IP, and so never
        // matches.
        if (const Result<ParGenReading> reading =
                readParGenForDialog(parGenPath(configuration.projectDir));
            reading.ok())
            configuration.ip = octetsAddress(reading->fields.ip);
        configurations.append(configuration);
    }
    return configurations;
}

std::optional<WorkstationConfiguration>
matchingConfiguration(const QList<WorkstationConfiguration>& configurations, std::uint32_t address,
                      std::optional<std::uint32_t> configuredIp) {
    // The whole list is searched for `address` before `configuredIp` is tried, so a later
    // configuration with the answering address beats an earlier one with the configured IP.
    for (const std::optional<std::uint32_t> wanted : {std::optional(address), configuredIp}) {
        if (!wanted)
            continue;
        const auto found = std::find_if(
            configurations.begin(), configurations.end(),
            [&](const WorkstationConfiguration& c) { return c.ip && *c.ip == *wanted; });
        if (found != configurations.end())
            return *found;
    }
    return std::nullopt;
}

} // namespace velmarix
