#pragma once

#include "common/Status.h"
#include "plant/PlanChecks.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace velmarix {
class LangStrings;
}

namespace velmarix::fleet {

// A configuration and where its converter is to be found.
struct PlantTarget {
    int line = 0; // in the plant file; 0 without one
    QString name;
    QString projectDir;
    std::uint32_t address = 0;
    QByteArray image; // to be sent: built once, from the reading the plan checked
};

// Why a row of a plan is refused, worded by the texts the plan was read with.
struct PlantRefusal {
    int line = 0;
    QString name;
    QString message;
    QString rule; // the whole plan's rule it breaks (planRuleId), empty for a row's own fault
};

struct PlantPlan {
    QList<PlantTarget> targets;
    QList<PlantRefusal> refusals; // nothing may be sent while there are any
    // The whole plan's problems (checkPlan) among the refusals: some may be let pass by the
    // user (planProblemHints), who is then asked or given an option.
    QList<PlanProblem> problems;
};

// A converter the caller found itself (the Plant window's rows), with its configuration.
struct PlantPick {
    QString name;
    std::uint32_t address = 0;
};

// The rows of a plant file (a header naming its columns: `name`, and `address` for where a
// converter answers now; the other columns of a batch file may be there and are passed over).
// Each row's configuration must exist and its address (the column, else its configured IP)
// must be four decimal numbers that can be one converter; a name or an address given twice is
// refused at its second line. With `toSend`, each configuration must be fit to be sent
// (readSendableConfiguration: its ParGen.xml there, every value read, none the Set
// Communication dialog refuses) and its target carries the image that is sent. Refusals are
// worded by `texts`: the user's for a person, the built-in English ones for machine output.
// Then the whole plan is checked (checkPlan, by `checks`; a plan that is not sent is checked
// read only) and every problem it has is refused at its row.
PlantPlan planFromFile(const QString& path, const QString& dirProjects, const LangStrings& texts,
                       bool toSend, PlanCheckOptions checks = {});

// The same for the configurations named (all of them, when none is), at their configured IPs.
PlantPlan planFromNames(const QStringList& names, const QString& dirProjects,
                        const LangStrings& texts);

// The same for converters picked at the addresses they answered at (one configuration for two
// converters would give both one IP).
PlantPlan planFromPicks(const QList<PlantPick>& picks, const QString& dirProjects,
                        const LangStrings& texts, bool toSend, PlanCheckOptions checks = {});

// Keeps of the plan only the targets `names` names; a name the plan does not hold is refused as
// not in `source`.
void keepNamed(PlantPlan& plan, const QStringList& names, const QString& source,
               const LangStrings& texts);

// The plan file's own rows at `lines`, header first, as the file had them, written to `target`:
// a plan that resumes the rest (rollout --remaining).
Status writePlanRows(const QString& planPath, const QString& target, const QSet<int>& lines);

// Whether the plan is refused only for whole-plan problems the user may let pass
// (mayBeLetPass): then asking, and planning again with the answers, may let it go ahead.
bool onlyProblemsToLetPass(const PlantPlan& plan);

// A refusal as one line: where (its line, its configuration) and why.
QString refusalLine(const PlantRefusal& refusal, const LangStrings& texts);

} // namespace velmarix::fleet
