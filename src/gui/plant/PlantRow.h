#pragma once

#include "image/ImageInspect.h"
#include "plant/PlantState.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

namespace velmarix::gui {

// One address of the Plant window: what it was found to be, what it holds, and what the last
// work on it did.
struct PlantRow {
    std::uint32_t address = 0;
    PlantState state = PlantState::NotLookedAt;
    QByteArray image;                  // the image it served, when it is a converter
    std::optional<ImageReport> report; // what that image holds
    QString configuration;             // the workstation's configuration for it
    QString configurationDir;
    QString detail;             // the reason, or the differing settings
    std::optional<int> percent; // an update under way
};

} // namespace velmarix::gui
