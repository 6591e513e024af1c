// settings: the values remembered in Velmarix.xml.

#include "cli/CliContext.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace velmarix::cli {

namespace {

// Shows the values as read at startup, not any state changed since. The keys are written out here,
// so a new field in AppSettings does not appear by itself.
ExitCode runSettings(CliContext& context, const QCommandLineParser&) {
    const AppSettings& stored = context.startup.stored;
    QJsonObject json;
    json[QStringLiteral("project_name")] = stored.Project_Name;
    json[QStringLiteral("last_ip")] = stored.Last_IP;
    json[QStringLiteral("language")] = stored.Language_Name;
    json[QStringLiteral("enable_internet")] = stored.Enable_Internet;
    json[QStringLiteral("enable_update")] = stored.Enable_Update;
    context.out << QJsonDocument(json).toJson(QJsonDocument::Indented);
    // The JSON is printed before this check, so a damaged settings file still gives a script the
    // values in use, together with the notice and a refusing exit code.
    if (context.startup.notice)
        return context.refuse(*context.startup.notice);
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
