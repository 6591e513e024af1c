// audit: do the converters hold what their configurations build?

#include "cli/CliContext.h"
#include "cli/ImageReportText.h"
#include "cli/ParallelReport.h"
#include "cli/PlantArguments.h"
#include "cli/PlantStates.h"
#include "cli/ProgressLine.h"
#include "common/Ipv4Text.h"
#include "common/Paths.h"
#include "fleet/AuditWork.h"
#include "fleet/PlantPlan.h"
#include "fleet/PlantSummary.h"
#include "localisation/LangStrings.h"
#include "plant/ConverterImage.h"
#include "platform/StopSignals.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <optional>

namespace velmarix::cli {

namespace {

const QCommandLineOption addressesFile(
    QStringLiteral("addresses"),
    QStringLiteral("where each converter answers: a file with the columns name and address"),
    QStringLiteral("FILE.csv"));
const QCommandLineOption json(QStringLiteral("json"),
                              QStringLiteral("print one JSON object per configuration"));

using Audit = fleet::ConverterAudit;

// A field's value for scripts: numbers as numbers, no gateway as null.
QJsonValue fieldJson(const UserFieldDifference& field, const QString& value) {
    const QLatin1String key(field.key);
    // The keys are compared as text, and these three hold decimal digits: "16" becomes the number
    // 16. Text that is no number would come out as 0, since toInt() is called without its success
    // flag.
    if (key == QLatin1String("id") || key == QLatin1String("bytes_in") ||
        key == QLatin1String("bytes_out"))
        return value.toInt();
    // The broadcast address stands for "no gateway" here, and only under this key; the same text
    // in another field stays a string.
    if (key == QLatin1String("gateway") && value == QLatin1String("255.255.255.255"))
        return QJsonValue();
    return value;
}

// Builds a plan of targets, lets AuditWork read and compare them, then prints one row per target
// and a summary. Refusals in the plan end it before any converter is asked, so a partly wrong list
// gives no partial audit.
ExitCode runAudit(CliContext& context, const QCommandLineParser& parser) {
    const LangStrings& texts = context.state.Lang_Strings;
    const QStringList names = parser.positionalArguments();
    // Without --addresses the names alone make the plan. With it the file makes the plan first,
    // and names only narrow it afterwards, which is why keepNamed is called in that case alone.
    fleet::PlantPlan plan = parser.isSet(addressesFile)
                                ? fleet::planFromFile(parser.value(addressesFile),
                                                      context.state.Dir_Projects, texts, false)
                                : fleet::planFromNames(names, context.state.Dir_Projects, texts);
    // The file says where; the names, when given, say which.
    if (parser.isSet(addressesFile) && !names.isEmpty())
        fleet::keepNamed(plan, names, parser.value(addressesFile), texts);
    if (printRefusals(context, plan)) {
        // With --json the refusals are printed as objects as well; printRefusals has already run
        // in either case.
        if (parser.isSet(json))
            printRefusalsJson(context, plan);
        return ExitCode::Refused;
    }
    if (const std::optional<ExitCode> stop = refuseWithoutEcho(context))
        return *stop;

    // Declared before the progress line because tally refers into work: the progress callback
    // reads it until the line is gone, so work has to outlive it.
    fleet::AuditWork work(plan.targets);
    const fleet::Tally& tally = work.tally();
    // Held in an optional so that it can be ended by hand before the results are printed, not only
    // at the end of the function.
    std::optional<ProgressLine> progress(std::in_place, [&]() -> ProgressLine::Progress {
        return {tally.done, tally.total, QStringLiteral("%1 differ").arg(tally.differ.load())};
    });
    // Has to exist before the run starts, as its two stop conditions are passed in: one for
    // starting no more work, one for stopping what is running. withSignal then combines the way
    // the run ended with the signal.
    const platform::StopSignals interrupt;
    ThreadsReport news(context); // the rows are printed in the plan's order, once all are read
    const fleet::WorkEnd end =
        withSignal(work.run({interrupt.noNewWork(), interrupt.stopRunning()}, news), interrupt);
    // The order matters: first the progress line ends, then the collected news is reported, then
    // the rows follow, so that the three do not mix on a terminal.
    progress.reset();
    news.report();

    const std::vector<Audit>& audits = work.audits();
    const StateCounts counts = work.counts();
    // audits and plan.targets run in parallel: entry i of one belongs to entry i of the other.
    // Sorting or filtering just one of them would put results under the wrong converter.
    for (std::size_t i = 0; i < audits.size(); ++i) {
        const Audit& audit = audits[i];
        const fleet::PlantTarget& target = plan.targets[static_cast<qsizetype>(i)];
        if (parser.isSet(json)) {
            QJsonObject object = fleet::rowJson(target, audit.state, audit.reason);
            QJsonArray fields;
            // The field's fixed name, then the dialog's words for it in the user's language.
            for (const UserFieldDifference& field : audit.fields)
                fields.append(QJsonObject{{"field", QString::fromLatin1(field.key)},
                                          {"label", texts.text(field.label)},
                                          {"configuration", fieldJson(field, field.configured)},
                                          {"converter", fieldJson(field, field.device)}});
            // Both lists are left out when empty, so a script must take a missing "fields" or
            // "other_fields" as nothing to list.
            if (!fields.isEmpty())
                object.insert("fields", fields);
            if (!audit.otherFields.isEmpty())
                object.insert("other_fields", QJsonArray::fromStringList(audit.otherFields));
            printJsonLine(context.out, object);
            continue;
        }
        context.out << fleet::rowLine(target, audit.state, audit.reason) << "\n";
        for (const QString& line : fleet::differenceLines(audit, texts))
            context.out << "    " << line << "\n";
    }
    // Both forms draw on the same counts. The text form names in step, differ, no converter and
    // silent even at zero, but the other states only when they occur: three equal and one
    // different give "3 in step, 1 differ, 0 no converter, 0 silent".
    if (parser.isSet(json))
        printJsonLine(context.out, fleet::summaryJson(counts,
                                                      {PlantState::InStep, PlantState::Differs,
                                                       PlantState::New, PlantState::NoConverter,
                                                       PlantState::Silent, PlantState::NotBuilt,
                                                       PlantState::Busy, PlantState::NotLookedAt},
                                                      end));
    else
        context.out
            << counts[PlantState::InStep] << " in step, " << counts[PlantState::Differs]
            << " differ, "
            << (counts[PlantState::New]
                    ? QStringLiteral("%1 new, no configuration, ").arg(counts[PlantState::New])
                    : QString())
            << counts[PlantState::NoConverter] << " no converter, " << counts[PlantState::Silent]
            << " silent"
            << (counts[PlantState::NotBuilt]
                    ? QStringLiteral(", %1 cannot be built").arg(counts[PlantState::NotBuilt])
                    : QString())
            << (counts[PlantState::Busy]
                    ? QStringLiteral(", %1 busy, not read").arg(counts[PlantState::Busy])
                    : QString())
            << (counts[PlantState::NotLookedAt]
                    ? QStringLiteral(", %1 not looked at").arg(counts[PlantState::NotLookedAt])
                    : QString())
            << "\n";
    // Success needs every audit in step: 4 of 5 gives Refused, whether the fifth differs, is
    // silent or was not looked at. An empty list counts as success, 0 being equal to 0. One busy
    // converter is enough to choose the wording "not read"; with notDone at 2 of 5 audits it says
    // "2 of 5 configurations were not read".
    return finishPlantWork(context, end,
                           (counts[PlantState::Busy] > 0
                                ? QStringLiteral("%1 of %2 configurations were not read")
                                : QStringLiteral("%1 of %2 configurations were not looked at"))
                               .arg(end.notDone)
                               .arg(audits.size()),
                           counts[PlantState::InStep] == static_cast<int>(audits.size())
                               ? ExitCode::Success
                               : ExitCode::Refused);
}

} // namespace

// The lower bound of 0 lets the command run without a name, in which case runAudit hands the empty
// list on to planFromNames. The options listed are the very objects runAudit asks the parser
// about, so a new one has to be added in both places.
Command auditCommand() {
    return {
        QStringLiteral("audit"),
        QStringLiteral("[NAME...] [--addresses FILE.csv] [--json]"),
        QStringLiteral("compare converters with their configurations"),
        QStringLiteral(
            "For each configuration named (all of them when none is), reads the converter's "
            "image\nat the configuration's IP address, or where FILE.csv's address column "
            "says, and\ncompares it with the image the configuration builds now. Each ends "
            "in step, differs\n(each field with the configuration's and the converter's "
            "value), no converter there,\nor silent. Exit code 0 when all are in step, 1 "
            "otherwise."),
        {{QStringLiteral("NAME"), QStringLiteral("a configuration"), QStringLiteral("[NAME...]")}},
        0,
        65536,
        {addressesFile, json},
        runAudit};
}

} // namespace velmarix::cli
