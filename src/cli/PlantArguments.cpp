/*
 * Holds what plant commands share around a plan: reading their options, testing that echo requests
 * can be sent, and reporting a plan that was refused. For people, printRefusals lists the refusals
 * and printPlanEnd closes the list; printRefusalsJson does both jobs for programs on standard
 * output. The option functions return one static object each, so registering an option and asking
 * for it later use the same definition.
 */
#include "cli/PlantArguments.h"

#include "cli/CliContext.h"
#include "cli/PlantStates.h"
#include "fleet/PlantPlan.h"
#include "fleet/PlantSummary.h"
#include "fleet/RecordedWrites.h"
#include "localisation/LangStrings.h"
#include "localisation/TextIds.h"
#include "plant/PlanChecks.h"
#include "platform/Pinger.h"

namespace velmarix::cli {

bool printRefusals(CliContext& context, const fleet::PlantPlan& plan) {
    for (const fleet::PlantRefusal& refusal : plan.refusals)
        context.err << fleet::refusalLine(refusal, context.state.Lang_Strings) << Qt::endl;
    return !plan.refusals.isEmpty();
}

const QCommandLineOption& allowSameNamesOption() {
    static const QCommandLineOption option(
        QStringLiteral("allow-same-names"),
        QStringLiteral("let converters of one subnet share a station name"));
    return option;
}

const QCommandLineOption& gsdChangedOption() {
    static const QCommandLineOption option(
        QStringLiteral("gsd-changed"),
        QStringLiteral(
            "the PLC was engineered anew: byte counts may differ from the last GSD file"));
    return option;
}

// The two switches are read from the parser, so it must have parsed the command line with both
// options registered.
PlanCheckOptions planCheckOptionsFrom(const QCommandLineParser& parser, const QString& dirData) {
    PlanCheckOptions checks;
    checks.lastGsd = fleet::lastGsdLookup(dirData);
    checks.allowSameNames = parser.isSet(allowSameNamesOption());
    checks.gsdChanged = parser.isSet(gsdChangedOption());
    return checks;
}

void printPlanEnd(CliContext& context, const fleet::PlantPlan& plan, const QString& nothingDone) {
    const LangStrings& texts = context.state.Lang_Strings;
    // Refusals and problems are counted apart: a plan may have refusals and no whole-plan problem,
    // and then there is no hint to give and the caller's own sentence ends the output.
    if (plan.problems.isEmpty()) {
        context.err << nothingDone << Qt::endl;
        return;
    }
    for (const QString& hint : planProblemHints(plan.problems, texts))
        context.err << hint << Qt::endl;
    context.err << texts.text(text::PlanProblemsNothingSent).arg(plan.problems.size()) << Qt::endl;
}

// Two refusals give two rows, then a summary whose counts hold 2 under Refused.
void printRefusalsJson(CliContext& context, const fleet::PlantPlan& plan) {
    StateCounts counts;
    for (const fleet::PlantRefusal& refusal : plan.refusals) {
        QJsonObject row{{"state", stateId(PlantState::Refused)}, {"reason", refusal.message}};
        // Line, name and rule are left out when the refusal has none; a line of 0 means it belongs
        // to no line of a file.
        if (refusal.line > 0)
            row.insert("line", refusal.line);
        if (!refusal.name.isEmpty())
            row.insert("name", refusal.name);
        if (!refusal.rule.isEmpty())
            row.insert("rule", refusal.rule);
        printJsonLine(context.out, row);
        counts.add(PlantState::Refused);
    }
    printJsonLine(context.out,
                  fleet::summaryJson(counts, {PlantState::Refused},
                                     fleet::WorkEnd{false, 0, int(plan.refusals.size()),
                                                    QStringLiteral("refused")}));
}

Result<int> parallelFrom(const QCommandLineParser& parser, const QCommandLineOption& option,
                         int most) {
    bool isNumber = false;
    const int workers = parser.value(option).toInt(&isNumber);
    // With `most` 64, the values 1 and 64 pass, while 0, 65 and "many" are refused with the
    // option's first name in the message.
    if (!isNumber || workers < 1 || workers > most)
        return Status::failure(QStringLiteral("--%1 takes a number from 1 to %2")
                                   .arg(option.names().front())
                                   .arg(most));
    return workers;
}

// Opens a pinger just to learn whether it can be done; the result is dropped straight after the
// test, so the command has to open its own for the work.
std::optional<ExitCode> refuseWithoutEcho(CliContext& context) {
    QString whyNot;
    if (platform::openSystemPingerTelling(whyNot))
        return std::nullopt;
    return context.refuse(
        QStringLiteral("velmarix-cli: no echo request can be sent here: %1").arg(whyNot));
}

} // namespace velmarix::cli
