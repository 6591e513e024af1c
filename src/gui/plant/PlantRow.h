#pragma once

#include "image/ImageInspect.h"
#include "plant/PlantState.h"

#include <QByteArray>
#include <QFileInfo>
#include <QString>
#include <cstdint>
#include <optional>

namespace velmarix::gui {

// One address of the Plant window: what it was found to be, what it holds, and what the last
// work on it did.
struct PlantRow {
    std::uint32_t address = 0;
    PlantState state = PlantState::NotLookedAt;
    QString configurationDir;   // the workstation's configuration for it, when there is one
    QString detail;             // the reason, or the differing settings
    std::optional<int> percent; // an update under way

    // The image it served, when it is a converter, and what that image holds.
    const QByteArray& image() const { return image_; }
    const std::optional<ImageReport>& report() const { return report_; }
    void setImage(const QByteArray& image) {
        image_ = image;
        // Decoded once here: the table reads it for every cell it sorts or filters by.
        report_ = image.isEmpty() ? std::nullopt : std::optional(inspectImage(image));
    }
    // The configuration's name: its folder's.
    QString configuration() const { return QFileInfo(configurationDir).fileName(); }

private:
    QByteArray image_;
    std::optional<ImageReport> report_;
};

} // namespace velmarix::gui
