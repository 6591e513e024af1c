// pull: a configuration made from what a converter holds.

#include "cli/CliContext.h"
#include "cli/ParallelReport.h"
#include "cli/PlantStates.h"
#include "common/Ipv4Text.h"
#include "common/Paths.h"
#include "fleet/PullWork.h"
#include "fleet/RecordedWrites.h"
#include "localisation/LangStrings.h"
#include "pargen/ParGenChecks.h"
#include "plant/ConverterImage.h"
#include "platform/StopSignals.h"
#include "projects/ProjectFolders.h"

namespace velmarix::cli {

namespace {

// Makes one configuration folder out of what a converter holds. runPull calls pullInto, which
// resolves the address, checks the name, lets fleet::pullWork read the converter and make the
// folder, and prints refusals and warnings. The name is checked before the converter is read, so a
// name that is refused costs no transfer. pullInto hands back through existed whether the folder
// was there beforehand, and runPull picks the state of the JSON row from it.
const QCommandLineOption force(
    QStringLiteral("force"),
    QStringLiteral("replace an existing NAME; take an image whose other fields are not rebuilt"));

// existed is written only once the address resolves; before that it keeps the caller's value,
// false in runPull.
ExitCode pullInto(CliContext& context, const QCommandLineParser& parser, bool& existed) {
    const QString addressText = parser.positionalArguments().at(0);
    const QString name = parser.positionalArguments().at(1);
    const std::optional<std::uint32_t> address = platform::resolveIPv4(addressText);
    if (!address)
        return context.refuse(text::CheckIpAddress);
    // Must be asked before pullWork makes the folder, or a new configuration would be reported as
    // replaced.
    existed = projectFolderExists(context.state.Dir_Projects, name);
    // Only NameExists gets the --force hint, because --force does not help against the other
    // refusals of a name.
    if (const Status named =
            fleet::checkPullName(context.state.Dir_Projects, name, parser.isSet(force));
        !named.ok())
        return named.textNumber() == text::NameExists
                   ? context.refuse(messageOf(named, context.state.Lang_Strings) +
                                    QStringLiteral(" (--force replaces it)"))
                   : context.refuse(named);
    context.state.createWorkingFolders();

    // The first Ctrl-C stops the one read there is.
    const platform::StopSignals interrupt;
    ThreadsReport news(context);
    const fleet::WriteRecorder recorder{context.state.Dir_Data, QStringLiteral("velmarix-cli"),
                                        context.state.Lang_Strings};
    const fleet::ConverterPull pull =
        fleet::pullWork(*address, joinPath(context.state.Dir_Projects, name), parser.isSet(force),
                        interrupt.noNewWork(), news, &recorder);
    // Tested before the general failure below: made holds an error here too, and the hint about
    // --force would otherwise be lost.
    if (pull.refusedForFields)
        return context.refuse(pull.made.error() + QStringLiteral(" --force takes it anyway."));
    if (!pull.made.ok())
        return context.refuse(pull.made);
    // Reached with fields left over only when the pull went through, so they are named as a
    // warning and the exit code stays Success.
    if (!pull.pulled.fieldsNotRebuilt.isEmpty())
        context.warn(QStringLiteral("these fields of the converter's image are not in the "
                                    "configuration: %1")
                         .arg(pull.pulled.fieldsNotRebuilt.join(QStringLiteral(", "))));
    // The configuration is made by now, so values the dialog would refuse give a warning and undo
    // nothing.
    if (const Status checked = Controllo_Dati(pull.pulled.fields); !checked.ok())
        context.warn(QStringLiteral("the Set Communication dialog would refuse these values: %1")
                         .arg(messageOf(checked, context.state.Lang_Strings)));
    if (!parser.isSet(oneRowJsonOption()))
        context.out << name << Qt::endl;
    return ExitCode::Success;
}

ExitCode runPull(CliContext& context, const QCommandLineParser& parser) {
    bool existed = false;
    const ExitCode exit = pullInto(context, parser, existed);
    // A usage error prints no row. A refused pull does, which is why exit is passed along: the
    // state comes from existed alone and does not tell whether the pull succeeded.
    if (parser.isSet(oneRowJsonOption()) && exit != ExitCode::UsageError)
        printOneRowJson(context, parser.positionalArguments().at(1), exit,
                        existed ? PlantState::Replaced : PlantState::Created);
    return exit;
}

} // namespace

// Both argument limits are 2, and pullInto relies on that when it reads positions 0 and 1 without
// checking the count.
Command pullCommand() {
    return {QStringLiteral("pull"),
            QStringLiteral("ADDRESS NAME [--force] [--json]"),
            QStringLiteral("make a configuration from what a converter holds"),
            QStringLiteral(
                "Reads the converter's image at ADDRESS over TFTP and makes configuration NAME "
                "from it:\nParGen.xml from its seven settings and bin/bank.bin holding exactly "
                "the bytes read.\nBuilding the image from that ParGen.xml gives the converter's "
                "bytes again; when it would\nnot (fields outside the settings hold other values "
                "than their reset values), the fields\nare named and nothing is made unless "
                "--force. An existing NAME is replaced whole only\nwith --force."),
            {{QStringLiteral("ADDRESS"), QStringLiteral("where the converter answers")},
             {QStringLiteral("NAME"), QStringLiteral("the configuration to make")}},
            2,
            2,
            {force, oneRowJsonOption()},
            runPull};
}

} // namespace velmarix::cli
