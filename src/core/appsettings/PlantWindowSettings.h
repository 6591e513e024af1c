#pragma once

#include "common/Status.h"

#include <QByteArray>
#include <QString>

namespace velmarix {

// What the Plant window remembers between runs, in a file of its own beside Velmarix.xml
// (`PlantWindow.xml`), so the configurator's own settings file stays as it is.
struct PlantWindowSettings {
    int width = 1000;
    int height = 640;
    QString range;
    bool operator==(const PlantWindowSettings&) const = default;
};

QString plantWindowSettingsPath(const QString& dirData);

// Missing, unreadable or malformed values take their defaults; a size is kept within sensible
// bounds so a damaged file cannot open a window larger than any screen.
PlantWindowSettings parsePlantWindowSettings(const QByteArray& bytes);
PlantWindowSettings readPlantWindowSettings(const QString& dirData);

QByteArray serializePlantWindowSettings(const PlantWindowSettings& settings);
Status savePlantWindowSettings(const QString& dirData, const PlantWindowSettings& settings);

} // namespace velmarix
