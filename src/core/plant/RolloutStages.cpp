/*
 * Turns the typed stage list into ranges of converters and decides after each range whether the
 * rollout goes on. The text is first parsed into marks without knowing the plan's size; the marks
 * are then laid over the number of targets, which gives consecutive ranges. After a stage has run,
 * its failures are held against the limit, and a stop carries the numbers its message needs.
 */
#include "plant/RolloutStages.h"

#include "common/TerminalText.h"
#include "localisation/LangStrings.h"
#include "localisation/TextIds.h"

#include <algorithm>

namespace velmarix {

namespace {

// Decimal digits only, from 1 to `most`: no sign, no blanks inside, no other base.
std::optional<int> wholeNumber(QStringView text, int most) {
    // Nine digits at most keep the value within an int (999999999 fits), so toInt cannot overflow.
    // Leading zeros pass: "007" is 7.
    if (text.isEmpty() || text.size() > 9 ||
        !std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    const int value = text.toInt();
    return value >= 1 && value <= most ? std::optional<int>(value) : std::nullopt;
}

Status refused(const LangStrings& texts, text::Id id, const QString& first,
               const QString& second = {}) {
    // Each argument once, at the same time: a "%2" typed into a mark stays as it is.
    const QString t = texts.text(id);
    // A null `second`, the default, means the text has one placeholder; an empty but non-null
    // string would still be filled in.
    return Status::failure(second.isNull() ? t.arg(first) : t.arg(first, second));
}

} // namespace

Result<QList<StageMark>> parseStages(const QString& stagesText, const LangStrings& texts) {
    // Empty parts are kept, so an empty text, "1,,5" or a trailing comma yields a part that
    // wholeNumber refuses.
    const QStringList parts = stagesText.split(u',');
    if (parts.size() > MostStages)
        return refused(texts, text::StagesTooMany, QString::number(MostStages));
    QList<StageMark> marks;
    std::optional<StageMark> lastNumber;
    std::optional<StageMark> lastShare;
    for (const QString& part : parts) {
        const QString given = part.trimmed();
        StageMark mark{0, given.endsWith(u'%'), shortExcerpt(given, 20)};
        // The "%" is cut off before the digits are read, so "10 %" is refused for the blank left
        // behind.
        const std::optional<int> value = mark.percent
                                             ? wholeNumber(QStringView(given).chopped(1), 100)
                                             : wholeNumber(given, MostStageConverters);
        if (!value)
            return refused(texts, text::StagesNotAStage, mark.given);
        mark.value = *value;
        // Numbers and shares each have their own predecessor, since they cannot be compared before
        // the plan's size is known: "5,10%,3" is refused because 3 does not exceed 5, while
        // "5,10%" passes.
        std::optional<StageMark>& before = mark.percent ? lastShare : lastNumber;
        if (before && mark.value <= before->value)
            return refused(texts, text::StagesDoNotGrow, mark.given, before->given);
        before = mark;
        marks.append(mark);
    }
    return marks;
}

Result<QList<Stage>> splitIntoStages(const QList<StageMark>& marks, int targets,
                                     const LangStrings& texts) {
    QList<Stage> stages;
    int done = 0;
    for (const StageMark& mark : marks) {
        // Adding 99 before dividing rounds up: 10% of 25 is (250 + 99) / 100 = 3. The product is
        // taken in long long because 100 times a large plan would not fit an int.
        const long long reached = mark.percent
                                      ? (static_cast<long long>(mark.value) * targets + 99) / 100
                                      : std::min<long long>(mark.value, targets);
        // `done` only grows, so the ranges neither overlap nor leave a gap. With 10 targets,
        // "1,10%,100%" reaches 1, 1 and 10: the second mark adds nothing, and the stages are {0,
        // 1} and {1, 9}.
        if (reached > done) {
            stages.append({done, static_cast<int>(reached) - done});
            done = static_cast<int>(reached);
        }
    }
    if (done < targets)
        return refused(texts, text::StagesLastNotAll, QString::number(targets));
    return stages;
}

Result<int> parseMaxFailures(const QString& text, const LangStrings& texts) {
    const QString given = text.trimmed();
    // Zero is taken apart because wholeNumber starts at 1; only the single digit counts, so "00"
    // is refused.
    if (given == u'0')
        return 0;
    if (const std::optional<int> value = wholeNumber(given, MostStageConverters))
        return *value;
    return refused(texts, text::MaxFailuresRange, QString::number(MostStageConverters));
}

std::optional<StageStop> stopAfterStage(const QList<Stage>& stages, int index, int failures,
                                        int maxFailures) {
    // The index is checked here too, so the accesses to `stages` below stay in range.
    if (failures <= maxFailures || index < 0 || index + 1 >= stages.size())
        return std::nullopt;
    StageStop stop;
    stop.stage = index + 1;
    stop.stages = int(stages.size());
    stop.converters = stages[index].count;
    stop.failures = failures;
    stop.maxFailures = maxFailures;
    // With stages of 1 and 9 converters, a stop after index 0 gives stage 1 of 2, one later stage
    // and 9 not started.
    stop.laterStages = int(stages.size()) - index - 1;
    for (qsizetype i = index + 1; i < stages.size(); ++i)
        stop.notStarted += stages[i].count;
    return stop;
}

QString stageStopText(const StageStop& stop, const LangStrings& texts) {
    // The order here is that of the text's placeholders, %1 to %7, and puts the failures before
    // the converters, unlike StageStop.
    return texts.text(text::StageStopped)
        .arg(QString::number(stop.stage), QString::number(stop.stages),
             QString::number(stop.failures), QString::number(stop.converters),
             QString::number(stop.maxFailures), QString::number(stop.laterStages),
             QString::number(stop.notStarted));
}

QString stageStartText(int index, const QList<Stage>& stages, const LangStrings& texts) {
    // An index outside the list is worded with a count of 0 and reads no stage.
    const int count = index >= 0 && index < stages.size() ? stages[index].count : 0;
    return texts.text(text::StageStarts)
        .arg(QString::number(index + 1), QString::number(stages.size()), QString::number(count));
}

} // namespace velmarix
