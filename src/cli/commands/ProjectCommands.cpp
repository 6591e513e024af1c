// new, list and set: configurations and their communication settings.

#include "CliContext.h"
#include "localisation/LangStrings.h"
#include "pargen/ParGenChecks.h"
#include "pargen/ParGenFile.h"
#include "pargen/StationName.h"
#include "projects/ProjectFolders.h"

namespace velmarix::cli {

namespace {

ExitCode runNew(CliContext& context, const QCommandLineParser& parser) {
    // The configurator makes its working folders at start; so does the tool before it creates one.
    context.state.createWorkingFolders();
    const QString name = parser.positionalArguments().front();
    if (const Status created = createProjectFolder(context.state.Dir_Projects, name); !created.ok())
        return context.refuse(created);
    context.out << name << Qt::endl;
    return ExitCode::Success;
}

ExitCode runList(CliContext& context, const QCommandLineParser&) {
    for (const QString& name : Load_Existing_Configuration(context.state.Dir_Projects))
        context.out << name << "\n";
    return ExitCode::Success;
}

const QCommandLineOption ip(QStringLiteral("ip"), QStringLiteral("the converter's IP address"),
                            QStringLiteral("A.B.C.D"));
const QCommandLineOption mask(QStringLiteral("mask"), QStringLiteral("the subnet mask"),
                              QStringLiteral("A.B.C.D"));
const QCommandLineOption gateway(QStringLiteral("gateway"), QStringLiteral("use this gateway"),
                                 QStringLiteral("A.B.C.D"));
const QCommandLineOption noGateway(QStringLiteral("no-gateway"), QStringLiteral("use no gateway"));
const QCommandLineOption
    station(QStringLiteral("station-name"),
            QStringLiteral("SNMP name of station (at most 15 characters, stored in lower case)"),
            QStringLiteral("S"));
const QCommandLineOption id(QStringLiteral("id"),
                            QStringLiteral("PROFIBUS station address (1-125)"),
                            QStringLiteral("N"));
const QCommandLineOption bytesIn(QStringLiteral("bytes-in"),
                                 QStringLiteral("number of bytes IN (0-244)"), QStringLiteral("N"));
const QCommandLineOption bytesOut(QStringLiteral("bytes-out"),
                                  QStringLiteral("number of bytes OUT (0-244)"),
                                  QStringLiteral("N"));
const QCommandLineOption
    force(QStringLiteral("force"),
          QStringLiteral("replace a ParGen.xml whose values could not be read"));

ExitCode runSet(CliContext& context, const QCommandLineParser& parser) {
    if (parser.isSet(gateway) && parser.isSet(noGateway))
        return context.usage(QStringLiteral("--gateway and --no-gateway exclude each other"));
    if (const std::optional<ExitCode> stop = context.openProjectArgument(parser))
        return *stop;

    const Result<ParGenReading> stored = readParGenForDialog(context.state.File_ParGen);
    if (!stored.ok())
        return context.refuse(stored.status());
    // Writing would put defaults over whatever the file holds.
    if (stored->valuesIgnored && !parser.isSet(force))
        return context.refuse(valuesIgnoredReason(context.state.File_ParGen) +
                              QStringLiteral(" Use --force to replace it."));
    ParGenFields fields = stored->fields;

    const std::pair<const QCommandLineOption*, std::array<QString, 4>*> addresses[] = {
        {&ip, &fields.ip}, {&mask, &fields.mask}, {&gateway, &fields.gateway}};
    for (const auto& [option, octets] : addresses)
        if (parser.isSet(*option) && !splitOctets(parser.value(*option), *octets))
            return context.usage(
                QStringLiteral("--%1 needs an address A.B.C.D").arg(option->names().front()));
    if (parser.isSet(gateway))
        fields.gatewayEnabled = true;
    if (parser.isSet(noGateway))
        fields.gatewayEnabled = false;
    if (parser.isSet(station)) {
        const Result<QString> name = enteredStationName(parser.value(station));
        if (!name.ok())
            return context.refuse(name.status());
        fields.stationName = name.value();
    }
    if (parser.isSet(id))
        fields.slaveId = parser.value(id);
    if (parser.isSet(bytesIn))
        fields.bytesIn = parser.value(bytesIn);
    if (parser.isSet(bytesOut))
        fields.bytesOut = parser.value(bytesOut);

    if (const Status checked = Controllo_Dati(fields); !checked.ok())
        return context.refuse(checked);
    const Status written = writeParGen(context.state.File_ParGen, fields);
    if (!written.ok())
        return context.refuse(written.error());
    return ExitCode::Success;
}

} // namespace

std::vector<Command> projectCommands() {
    const Argument name{QStringLiteral("NAME"), QStringLiteral("the configuration")};
    return {
        {QStringLiteral("new"),
         QStringLiteral("NAME"),
         QStringLiteral("create a configuration"),
         QStringLiteral("Creates the configuration NAME with its bin folder."),
         {{QStringLiteral("NAME"), QStringLiteral("the configuration's name, one folder name")}},
         1,
         1,
         {},
         runNew},
        {QStringLiteral("list"),
         QString(),
         QStringLiteral("list the configurations"),
         QStringLiteral("Lists the configurations, one a line, in the file system's order."),
         {},
         0,
         0,
         {},
         runList},
        {QStringLiteral("set"),
         QStringLiteral("NAME [options]"),
         QStringLiteral("change a configuration's communication settings"),
         QStringLiteral("Changes the communication settings of configuration NAME, starting from "
                        "its stored values,\n"
                        "checks them as the Set Communication dialog does and writes ParGen.xml."),
         {name},
         1,
         1,
         {ip, mask, gateway, noGateway, station, id, bytesIn, bytesOut, force},
         runSet},
    };
}

} // namespace velmarix::cli
