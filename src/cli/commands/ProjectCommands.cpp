// new, list and set: configurations and their communication settings.

#include "cli/CliContext.h"
#include "cli/PlantStates.h"
#include "fleet/RecordedWrites.h"
#include "localisation/LangStrings.h"
#include "pargen/EnteredFields.h"
#include "pargen/ParGenChecks.h"
#include "pargen/ParGenFile.h"
#include "projects/ProjectFolders.h"

namespace velmarix::cli {

namespace {

// Creates, lists and changes configurations. Creating and changing go through a WriteRecorder, so
// both end up in the plant's history, while listing only reads the projects folder. For set,
// valueOptions is the one source of the value options: setOptions registers them and setFields
// looks them up again. setFields loads the stored values, changes them in memory, checks them as a
// whole and writes last; runSet wraps it to add the JSON row.
ExitCode runNew(CliContext& context, const QCommandLineParser& parser) {
    // The configurator makes its working folders at start; so does the tool before it creates one.
    context.state.createWorkingFolders();
    const QString name = parser.positionalArguments().front();
    const fleet::WriteRecorder recorder{context.state.Dir_Data, QStringLiteral("velmarix-cli"),
                                        context.state.Lang_Strings};
    if (const Status created =
            fleet::createRecordedConfiguration(recorder, context.state.Dir_Projects, name);
        !created.ok())
        return context.refuse(created);
    context.out << name << Qt::endl;
    return ExitCode::Success;
}

ExitCode runList(CliContext& context, const QCommandLineParser&) {
    for (const QString& name : Load_Existing_Configuration(context.state.Dir_Projects))
        context.out << name << "\n";
    return ExitCode::Success;
}

// `set`'s options for the entered values, in the dialog's order.
const std::vector<std::pair<EnteredField, QCommandLineOption>>& valueOptions() {
    static const std::vector<std::pair<EnteredField, QCommandLineOption>> options = [] {
        std::vector<std::pair<EnteredField, QCommandLineOption>> made;
        for (const EnteredFieldNames& names : EnteredFieldTable)
            made.emplace_back(names.field,
                              QCommandLineOption(QString::fromLatin1(names.option),
                                                 QString::fromLatin1(names.help),
                                                 QString::fromLatin1(names.valueName)));
        return made;
    }();
    return options;
}

const QCommandLineOption noGateway(QStringLiteral("no-gateway"), QStringLiteral("use no gateway"));
const QCommandLineOption
    force(QStringLiteral("force"),
          QStringLiteral("replace a ParGen.xml whose values could not be read"));

// Changes are made to a copy in memory and written at the very end. If the third of four options
// is wrong, the first two are dropped with it and the file keeps its old values.
ExitCode setFields(CliContext& context, const QCommandLineParser& parser) {
    // The name comes from the field table, so the test below still fits if the option is renamed
    // there.
    const QString gatewayOption = QString::fromLatin1(namesOf(EnteredField::Gateway).option);
    // Tested before the project is opened, since it depends on the command line alone.
    if (parser.isSet(gatewayOption) && parser.isSet(noGateway))
        return context.usage(QStringLiteral("--gateway and --no-gateway exclude each other"));
    if (const std::optional<ExitCode> stop = context.openProjectArgument(parser))
        return *stop;

    // Options not given keep what is stored, so the file has to be read before any value is
    // entered.
    const Result<ParGenReading> stored = readParGenForDialog(context.state.File_ParGen());
    if (!stored.ok())
        return context.refuse(stored.status());
    // Writing would put defaults over whatever the file holds.
    if (stored->valuesIgnored && !parser.isSet(force))
        return context.refuse(valuesIgnoredReason(context.state.File_ParGen()) +
                              QStringLiteral(" Use --force to replace it."));
    ParGenFields fields = stored->fields;

    for (const auto& [field, option] : valueOptions()) {
        if (!parser.isSet(option))
            continue;
        // The option's name as typed goes along so that an error can point to it.
        const QString shown = QStringLiteral("--") + option.names().front();
        if (const Status entered = enterValue(fields, field, parser.value(option), shown);
            !entered.ok())
            return isAddressField(field) ? context.usage(entered.error()) : context.refuse(entered);
    }
    // Only the flag is cleared; the gateway address in fields is left as it was.
    if (parser.isSet(noGateway))
        fields.gatewayEnabled = false;

    // Runs after all options are in, because it judges the resulting set: a value may only fit
    // together with another one given in the same command.
    if (const Status checked = Controllo_Dati(fields); !checked.ok())
        return context.refuse(checked);
    const fleet::WriteRecorder recorder{context.state.Dir_Data, QStringLiteral("velmarix-cli"),
                                        context.state.Lang_Strings};
    // The write is passed as a function so that the recorder decides when it runs, after the entry
    // is made. The entry is built from the same fields that are written, so fields must not change
    // between the two.
    const Status written = recorder.recordThenWrite(
        {{fleet::configurationWriteOf(context.state.File_ParGen(), context.state.Project_Name,
                                      fields, QStringLiteral("set"))},
         {}},
        [&] { return writeParGen(context.state.File_ParGen(), fields); });
    if (!written.ok())
        return context.refuse(written.error());
    return ExitCode::Success;
}

// setFields returns from many places; wrapping it gives each of those results the JSON row in one
// spot. The exit code is passed through unchanged.
ExitCode runSet(CliContext& context, const QCommandLineParser& parser) {
    const ExitCode exit = setFields(context, parser);
    // A usage error gets no row, as the command was not carried out for any configuration.
    // value(0) gives an empty string instead of failing when there is no argument.
    if (parser.isSet(oneRowJsonOption()) && exit != ExitCode::UsageError)
        printOneRowJson(context, parser.positionalArguments().value(0), exit, PlantState::Replaced);
    return exit;
}

QList<QCommandLineOption> setOptions() {
    QList<QCommandLineOption> options;
    for (const auto& [field, option] : valueOptions()) {
        options.append(option);
        // Puts --no-gateway right after --gateway, so the two that exclude each other stand
        // together in the help.
        if (field == EnteredField::Gateway)
            options.append(noGateway);
    }
    options.append(force);
    options.append(oneRowJsonOption());
    return options;
}

} // namespace

// The options for set are gathered by setOptions() when this table is built. An option that
// setFields or runSet asks about has to be in that list, or the parser will not know it.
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
         setOptions(),
         runSet},
    };
}

} // namespace velmarix::cli
