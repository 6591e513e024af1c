/*
 * Carries the rollout's guard options from the command line into RolloutSettings and turns the
 * work's results into summary figures. The same option objects are offered to the parser and read
 * back from it, so rolloutGuardsFrom needs a parser that was given rolloutGuardOptions and has
 * parsed. Later, stageJson reads stages and outcomes from the RolloutWork, and the restore
 * functions look at the outcomes that carry a restore.
 */
#include "cli/RolloutGuards.h"

#include "fleet/FailedRestore.h"
#include "plant/RolloutStages.h"

#include <QStringList>

#include <array>

namespace velmarix::cli {

namespace {

const QCommandLineOption stagesOption(
    QStringLiteral("stages"),
    QStringLiteral("update in stages, e.g. 1,10%,100%: each starts only when the one before "
                   "ended with at most --max-failures failures"),
    QStringLiteral("LIST"));
const QCommandLineOption maxFailuresOption(
    QStringLiteral("max-failures"),
    QStringLiteral("the failures a stage may end with and the next still start (default 0)"),
    QStringLiteral("N"), QStringLiteral("0"));
const QCommandLineOption restoreOption(
    QStringLiteral("restore-on-failure"),
    QStringLiteral("put back on a converter whose write or read-back failed the image the "
                   "history recorded it held before, read back and compared"));

} // namespace

QList<QCommandLineOption> rolloutGuardOptions() {
    return {stagesOption, maxFailuresOption, restoreOption};
}

Status rolloutGuardsFrom(const QCommandLineParser& parser, int targets, const LangStrings& texts,
                         fleet::RolloutSettings& settings) {
    // The settings are filled step by step, so after a failure they may be partly changed.
    settings.restoreOnFailure = parser.isSet(restoreOption);
    // Without the option, its default "0" goes through the same parsing as a typed value.
    const Result<int> failures = parseMaxFailures(parser.value(maxFailuresOption), texts);
    if (!failures.ok())
        return failures.status();
    settings.maxFailures = failures.value();
    // The failure limit is set even without stages; settings.stages then stays as the caller
    // passed it.
    if (!parser.isSet(stagesOption))
        return Status::success();
    return fleet::takeStages(settings, parser.value(stagesOption), targets, texts);
}

QJsonObject stageJson(const fleet::RolloutWork& work) {
    if (work.settings().stages.isEmpty())
        return {};
    const QList<Stage>& stages = work.stages();
    const std::optional<StageStop>& stop = work.stageStop();
    QJsonObject json{{QStringLiteral("stages"), int(stages.size())},
                     {QStringLiteral("max_failures"), work.settings().maxFailures}};
    // A stage completed when each of its converters ended (none left not started).
    int completed = 0;
    // Counts from the front and ends at the first stage with a converter not started. With stages
    // of 1, 9 and 90 converters and only the first 10 ended, completed is 2. A stage whose
    // failures stopped the rollout still counts when all its converters ended.
    for (const Stage& stage : stages) {
        bool ended = true;
        // first and count index the outcomes directly, so both must keep the converters in one
        // order.
        for (int i = stage.first; i < stage.first + stage.count; ++i)
            ended = ended && work.outcomes()[std::size_t(i)].state != PlantState::NotStarted;
        if (!ended)
            break;
        ++completed;
    }
    json.insert(QStringLiteral("completed"), completed);
    if (stop) {
        json.insert(QStringLiteral("stopped_at"), stop->stage);
        json.insert(QStringLiteral("failures"), stop->failures);
        json.insert(QStringLiteral("converters"), stop->converters);
        json.insert(QStringLiteral("not_started"), stop->notStarted);
    }
    return json;
}

namespace {

using Restore = fleet::ConverterOutcome::Restore;

// The kind's numeric value is the index, so kinds must stay within 0 to 2; a further kind needs a
// wider array here and in both callers.
std::array<int, 3> countRestores(const std::vector<fleet::ConverterOutcome>& outcomes) {
    std::array<int, 3> counts{};
    for (const fleet::ConverterOutcome& outcome : outcomes)
        if (outcome.restore)
            ++counts[std::size_t(outcome.restore->kind)];
    return counts;
}

} // namespace

// The three keys are written even at 0, where the text form leaves a kind out.
QJsonObject restoreCounts(const std::vector<fleet::ConverterOutcome>& outcomes) {
    const std::array<int, 3> counts = countRestores(outcomes);
    return {{QStringLiteral("restored"), counts[std::size_t(Restore::Kind::Restored)]},
            {QStringLiteral("restore_failed"), counts[std::size_t(Restore::Kind::Failed)]},
            {QStringLiteral("not_restored"), counts[std::size_t(Restore::Kind::NotRestored)]}};
}

// The leading "; " lets the text be appended to a summary: 2 restored and 1 not restored give "; 2
// restored, 1 not restored".
QString restoreCountsText(const std::vector<fleet::ConverterOutcome>& outcomes) {
    const std::array<int, 3> counts = countRestores(outcomes);
    QStringList said;
    if (const int n = counts[std::size_t(Restore::Kind::Restored)])
        said << QStringLiteral("%1 restored").arg(n);
    if (const int n = counts[std::size_t(Restore::Kind::Failed)])
        said << QStringLiteral("%1 restore failed").arg(n);
    if (const int n = counts[std::size_t(Restore::Kind::NotRestored)])
        said << QStringLiteral("%1 not restored").arg(n);
    return said.isEmpty() ? QString() : QStringLiteral("; ") + said.join(QStringLiteral(", "));
}

void addRestore(QJsonObject& row, const fleet::ConverterOutcome& outcome) {
    if (outcome.restore)
        row.insert(QStringLiteral("restore"), fleet::restoreJson(outcome));
}

} // namespace velmarix::cli
