/*
 * Keeps the Plant window's size and address range in a small XML file in the data folder. Reading
 * starts from the defaults and replaces only values that pass their checks, so a missing or
 * damaged file yields usable settings and no error. Saving builds the whole document and replaces
 * the file atomically; unlike reading, it reports failure.
 */
#include "appsettings/PlantWindowSettings.h"

#include "common/AtomicFile.h"
#include "common/Paths.h"
#include "common/RegularFile.h"
#include "xml/XmlDocument.h"

#include <algorithm>

namespace velmarix {

namespace {

constexpr const char* kRoot = "PlantWindow";
constexpr qint64 kMaxFileBytes = 64 * 1024;
constexpr int kMaxRangeLength = 64;

// Numbers out of range are clamped, while text that is no int gives the fallback. For the width,
// "100" becomes 480, "9000" becomes 8192 and "abc" stays 1000.
int boundedSize(const std::optional<QString>& text, int fallback, int least, int most) {
    bool isNumber = false;
    const int value = text ? text->trimmed().toInt(&isNumber) : 0;
    return isNumber ? std::clamp(value, least, most) : fallback;
}

} // namespace

QString plantWindowSettingsPath(const QString& dirData) {
    return joinPath(dirData, QStringLiteral("PlantWindow.xml"));
}

PlantWindowSettings parsePlantWindowSettings(const QByteArray& bytes) {
    PlantWindowSettings settings;
    pugi::xml_document doc;
    if (!parseXml(doc, bytes).ok())
        return settings;
    const pugi::xml_node root = documentRoot(doc);
    // Another root element means a foreign document, so none of its values are taken.
    if (QString::fromUtf8(root.name()) != QLatin1String(kRoot))
        return settings;
    settings.width = boundedSize(childText(root, "Width"), settings.width, 480, 8192);
    settings.height = boundedSize(childText(root, "Height"), settings.height, 320, 8192);
    // A range is a short line of text; anything else is not one the window wrote.
    if (const std::optional<QString> range = childText(root, "Range");
        range && range->size() <= kMaxRangeLength &&
        std::all_of(range->begin(), range->end(), [](QChar c) { return c.unicode() >= 0x20; }))
        settings.range = *range;
    return settings;
}

PlantWindowSettings readPlantWindowSettings(const QString& dirData) {
    QByteArray bytes;
    if (!readRegularFile(plantWindowSettingsPath(dirData), kMaxFileBytes, bytes).ok())
        return {};
    return parsePlantWindowSettings(bytes);
}

// Element names must match those parsePlantWindowSettings looks up, or a saved value silently
// returns to its default.
QByteArray serializePlantWindowSettings(const PlantWindowSettings& settings) {
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child(kRoot);
    appendTextElement(root, "Width", QString::number(settings.width));
    appendTextElement(root, "Height", QString::number(settings.height));
    appendTextElement(root, "Range", settings.range);
    return serializeXml(doc);
}

Status savePlantWindowSettings(const QString& dirData, const PlantWindowSettings& settings) {
    return writeFileAtomically(plantWindowSettingsPath(dirData),
                               serializePlantWindowSettings(settings));
}

} // namespace velmarix
