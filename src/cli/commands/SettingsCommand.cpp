// settings: the values remembered in Velmarix.xml.

#include "Commands.h"

#include "appsettings/SettingsFile.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace velmarix::cli {

int runSettings(CliContext& context, const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Prints the five values remembered in Velmarix.xml as JSON (defaults for missing ones)."));
    int code = Success;
    if (!context.parse(parser, QStringLiteral("settings"), arguments, code))
        return code;
    if (!parser.positionalArguments().isEmpty())
        return context.usage(QStringLiteral("settings takes no arguments"));

    const AppSettingsRead read = readAppSettings(context.state.Dir_Program);
    QJsonObject json;
    json[QStringLiteral("project_name")] = read.settings.Project_Name;
    json[QStringLiteral("last_ip")] = read.settings.Last_IP;
    json[QStringLiteral("language")] = read.settings.Language_Name;
    json[QStringLiteral("enable_internet")] = read.settings.Enable_Internet;
    json[QStringLiteral("enable_update")] = read.settings.Enable_Update;
    context.out << QJsonDocument(json).toJson(QJsonDocument::Indented);
    context.out.flush();
    if (context.startupNotice)
        return context.refuse(*context.startupNotice);
    return Success;
}

} // namespace velmarix::cli
