/*
 * Reads the remembered settings from Velmarix.xml in a given folder and writes them back. Bytes in
 * memory and a file on disk go through the same conversion, which starts from the defaults and
 * replaces them only when the document has loaded. Problems travel with the result as a status and
 * a flag, and notice turns them into one text for the user. Writing builds a new document from the
 * settings, using the element names that reading looks for, so both sides have to change together.
 */
#include "appsettings/SettingsFile.h"

#include "common/AtomicFile.h"
#include "common/Paths.h"
#include "common/RegularFile.h"
#include "xml/XmlDocument.h"

#include <QFileInfo>

namespace velmarix {

namespace {

// A flag is on only for exactly "1".
bool readFlag(pugi::xml_node group, const char* name) {
    // A missing element counts as empty text and so as off; "true" and "01" are off as well.
    return childText(group, name).value_or(QString()) == QLatin1String("1");
}

// The values of a loaded document; all defaults when it could not be loaded.
AppSettingsRead settingsFrom(const pugi::xml_document& doc, const Status& loaded) {
    AppSettingsRead read;
    // Set before the load is judged, so an unreadable file can still be told from an absent one.
    read.fileExists = true;
    read.status = loaded;
    // Leaves before the document is touched, so a failed load never yields a mixture of file
    // values and defaults.
    if (!loaded.ok())
        return read;
    read.valuesIgnored = valuesIgnored(doc);

    // Each text falls back on its own, so one missing element does not cost the others their
    // stored values.
    const AppSettings defaults;
    const pugi::xml_node root = documentRoot(doc);
    AppSettings& s = read.settings;
    s.Project_Name = childText(firstChildElement(root, "lastproj"), "projectname")
                         .value_or(defaults.Project_Name);
    s.Last_IP =
        childText(firstChildElement(root, "lastipadd"), "ipaddress").value_or(defaults.Last_IP);
    s.Language_Name =
        childText(firstChildElement(root, "lastlang"), "language").value_or(defaults.Language_Name);
    // Both flags sit in one group, and neither consults the defaults: without the group both are
    // off.
    const pugi::xml_node internet = firstChildElement(root, "lastinternet");
    s.Enable_Internet = readFlag(internet, "enable_internet");
    s.Enable_Update = readFlag(internet, "enable_update");
    return read;
}

} // namespace

QString settingsFilePath(const QString& dirProgram) {
    return joinPath(dirProgram, QStringLiteral("Velmarix.xml"));
}

AppSettingsRead parseAppSettings(const QByteArray& bytes) {
    pugi::xml_document doc;
    // The document is passed by reference and the parse runs as an argument, so it is already
    // filled when settingsFrom starts reading.
    return settingsFrom(doc, parseXml(doc, bytes));
}

AppSettingsRead readAppSettings(const QString& dirProgram) {
    const QString path = settingsFilePath(dirProgram);
    // An absent file is not treated as a load error; the result is simply a default one.
    if (!QFileInfo::exists(path))
        return {};
    pugi::xml_document doc;
    AppSettingsRead read = settingsFrom(doc, loadXmlFile(doc, path, MaxSettingsFileBytes));
    // The added sentence belongs to reading from disk only; parseAppSettings returns the bare
    // error.
    if (!read.status.ok())
        read.status = Status::failure(
            read.status.error() + QStringLiteral("\nThe file was ignored; the defaults apply."));
    return read;
}

// A failed load takes precedence over ignored values, so at most one notice is given.
std::optional<QString> AppSettingsRead::notice() const {
    if (!status.ok())
        return status.error();
    if (valuesIgnored)
        return valuesIgnoredText(QStringLiteral("Velmarix.xml"),
                                 QStringLiteral("the defaults apply"));
    return std::nullopt;
}

QByteArray serializeAppSettings(const AppSettings& settings) {
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("Conf_Settings");
    appendTextElement(root.append_child("lastproj"), "projectname", settings.Project_Name);
    appendTextElement(root.append_child("lastipadd"), "ipaddress", settings.Last_IP);
    appendTextElement(root.append_child("lastlang"), "language", settings.Language_Name);
    pugi::xml_node internet = root.append_child("lastinternet");
    // Flags are written as exactly "1" or "0", because readFlag accepts nothing but "1" as on.
    appendTextElement(internet, "enable_internet",
                      QLatin1String(settings.Enable_Internet ? "1" : "0"));
    appendTextElement(internet, "enable_update", QLatin1String(settings.Enable_Update ? "1" : "0"));
    return serializeXml(doc);
}

// The whole file is replaced, so elements that AppSettings does not hold are not carried over.
// Callers have to pass a complete set of values, not just the changed one.
Status Save_Setting(const QString& dirProgram, const AppSettings& settings) {
    return writeFileAtomically(settingsFilePath(dirProgram), serializeAppSettings(settings));
}

} // namespace velmarix
