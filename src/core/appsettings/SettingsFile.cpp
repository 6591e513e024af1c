#include "appsettings/SettingsFile.h"

#include "common/AtomicFile.h"
#include "common/Paths.h"
#include "xml/XmlDocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace velmarix {

namespace {

// A flag is on only for exactly "1".
bool readFlag(pugi::xml_node group, const char* name) {
    return childText(group, name).value_or(QString()) == QLatin1String("1");
}

} // namespace

QString settingsFilePath(const QString& dirProgram) {
    return joinPath(dirProgram, QStringLiteral("Velmarix.xml"));
}

AppSettingsRead parseAppSettings(const QByteArray& bytes) {
    AppSettingsRead read;
    read.fileExists = true;
    pugi::xml_document doc;
    read.status = parseXml(doc, bytes);
    if (!read.status.ok())
        return read;

    const AppSettings defaults;
    const pugi::xml_node root = documentRoot(doc);
    AppSettings& s = read.settings;
    s.Project_Name = childText(firstChildElement(root, "lastproj"), "projectname")
                         .value_or(defaults.Project_Name);
    s.Last_IP =
        childText(firstChildElement(root, "lastipadd"), "ipaddress").value_or(defaults.Last_IP);
    s.Language_Name =
        childText(firstChildElement(root, "lastlang"), "language").value_or(defaults.Language_Name);
    const pugi::xml_node internet = firstChildElement(root, "lastinternet");
    s.Enable_Internet = readFlag(internet, "enable_internet");
    s.Enable_Update = readFlag(internet, "enable_update");
    return read;
}

AppSettingsRead readAppSettings(const QString& dirProgram) {
    const QString path = settingsFilePath(dirProgram);
    if (!QFileInfo::exists(path))
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        AppSettingsRead read;
        read.fileExists = true;
        read.status = Status::failure(QStringLiteral("Cannot open \"%1\": %2")
                                          .arg(QDir::toNativeSeparators(path), file.errorString()));
        return read;
    }
    AppSettingsRead read = parseAppSettings(file.readAll());
    if (!read.status.ok())
        read.status =
            Status::failure(QStringLiteral("\"%1\" is not valid XML and was ignored: %2")
                                .arg(QDir::toNativeSeparators(path), read.status.error()));
    return read;
}

QByteArray serializeAppSettings(const AppSettings& settings) {
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("Conf_Settings");
    appendTextElement(root.append_child("lastproj"), "projectname", settings.Project_Name);
    appendTextElement(root.append_child("lastipadd"), "ipaddress", settings.Last_IP);
    appendTextElement(root.append_child("lastlang"), "language", settings.Language_Name);
    pugi::xml_node internet = root.append_child("lastinternet");
    appendTextElement(internet, "enable_internet",
                      QLatin1String(settings.Enable_Internet ? "1" : "0"));
    appendTextElement(internet, "enable_update", QLatin1String(settings.Enable_Update ? "1" : "0"));
    return serializeXml(doc);
}

Status Save_Setting(const QString& dirProgram, const AppSettings& settings) {
    return writeFileAtomically(settingsFilePath(dirProgram), serializeAppSettings(settings));
}

} // namespace velmarix
