// settings: the values remembered in Velmarix.xml.

#include "CliContext.h"
#include "appsettings/SettingsFile.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace velmarix::cli {

namespace {

ExitCode runSettings(CliContext& context, const QCommandLineParser&) {
    const AppSettingsRead read = readAppSettings(context.state.Dir_Program);
    QJsonObject json;
    json[QStringLiteral("project_name")] = read.settings.Project_Name;
    json[QStringLiteral("last_ip")] = read.settings.Last_IP;
    json[QStringLiteral("language")] = read.settings.Language_Name;
    json[QStringLiteral("enable_internet")] = read.settings.Enable_Internet;
    json[QStringLiteral("enable_update")] = read.settings.Enable_Update;
    context.out << QJsonDocument(json).toJson(QJsonDocument::Indented);
    if (context.startupNotice)
        return context.refuse(*context.startupNotice);
    return ExitCode::Success;
}

} // namespace

std::vector<Command> settingsCommands() {
    return {{QStringLiteral("settings"),
             QString(),
             QStringLiteral("show the remembered settings as JSON"),
             QStringLiteral("Prints the five values remembered in Velmarix.xml as JSON (defaults "
                            "for missing ones)."),
             {},
             0,
             0,
             {},
             runSettings}};
}

} // namespace velmarix::cli
