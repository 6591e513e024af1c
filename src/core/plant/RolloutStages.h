#pragma once

#include "common/Status.h"

#include <QList>
#include <QString>
#include <optional>

namespace velmarix {

class LangStrings;

// One stage of `--stages`, as given: how many converters of the plan are done once it ends,
// counted from the start (a number, or a share of the plan in percent).
struct StageMark {
    int value = 0;
    bool percent = false;
    QString given; // as typed, for the messages
};

// More stages than this asks for no plant we know, and keeps a typo of commas bounded.
inline constexpr int MostStages = 20;
// The most converters a stage may name, and the most failures a stage may end with.
inline constexpr int MostStageConverters = 100000;

// "1,10%,100%": each mark a whole number of converters (at least 1) or a whole percentage
// (1% to 100%), growing from one to the next (numbers against numbers, shares against
// shares), the last 100% or a number; refused with the mark at fault, worded by `texts`
// (texts 632 to 635).
Result<QList<StageMark>> parseStages(const QString& stagesText, const LangStrings& texts);

// The converters of one stage: the plan's targets from `first`, `count` of them.
struct Stage {
    int first = 0;
    int count = 0;
};

// The plan's `targets` in the stages `marks` ask for, in the plan's order: a share is rounded
// up (10% of 5 is 1), a number beyond the plan is the whole plan, and a mark that adds no
// converter makes no stage. Refused when the last mark leaves converters without a stage.
Result<QList<Stage>> splitIntoStages(const QList<StageMark>& marks, int targets,
                                     const LangStrings& texts);

// `--max-failures`: a number from 0 to MostStageConverters (text 636).
Result<int> parseMaxFailures(const QString& text, const LangStrings& texts);

// Why a rollout stopped after a stage: the stage (from 1), of how many, its converters and
// failures, the failures it may end with, and what was never started.
struct StageStop {
    int stage = 0;
    int stages = 0;
    int converters = 0;
    int failures = 0;
    int maxFailures = 0;
    int laterStages = 0;
    int notStarted = 0;
};

// Whether the stage after stage `index` (from 0) of `stages` may start, its converters having
// ended with `failures`: when it ended with at most `maxFailures`. Otherwise the stop, to be
// said; nothing also after the last stage (there is none to start).
std::optional<StageStop> stopAfterStage(const QList<Stage>& stages, int index, int failures,
                                        int maxFailures);

// "Stage 1 of 3 stopped the rollout: …" (text 637).
QString stageStopText(const StageStop& stop, const LangStrings& texts);
// "Stage 2 of 3: 9 converters" (text 638), for the line that says a stage starts.
QString stageStartText(int index, const QList<Stage>& stages, const LangStrings& texts);

} // namespace velmarix
