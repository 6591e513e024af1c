#pragma once

#include "gsd/GsdLengths.h"
#include "pargen/ParGenFile.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

namespace velmarix {

class LangStrings;

// One row of a plan (a rollout's, a batch's, the Plant window's update): the configuration and
// the values its converter will hold once the plan is done.
struct PlanRow {
    int line = 0; // in the plan file; 0 for a plan of names
    QString name; // the configuration
    ParGenFields fields;
    // Where its converter answers now, when the plan says so (the `address` column); without
    // it the converter answers at its configured IP.
    std::optional<std::uint32_t> answersAt;
    // The PROFIBUS segment (the optional `segment` column); without it the row's PROFIBUS
    // address is compared with no other.
    std::optional<QString> segment;
    // Whether the row's IP and station name take part in the comparisons. A rollout sends
    // every value, so all do; a batch only writes configurations, and compares only the
    // values its file gives.
    bool ipCompared = true;
    bool stationNameCompared = true;
};

// The rules a whole plan is checked by before its first write.
enum class PlanRule {
    IpTwice,              // two converters would get one IP
    AddressTwice,         // two rows would go to the converter at one address
    StationNameTwice,     // two converters of one subnet would have one station name
    ProfibusAddressTwice, // two stations of one PROFIBUS segment would have one address
    GatewayOutsideSubnet, // the gateway is not in the configuration's own subnet
    BytesDifferFromGsd,   // the byte counts are not those of the GSD file the PLC knows
};

// The rule's fixed English identifier, for JSON (`rule`).
QString planRuleId(PlanRule rule);

// One problem of the plan: the row (its line and configuration), the column and the rule;
// `arguments` fill the rule's text of the string table (user text in them already excerpted),
// and a rule of a value given twice names the row that gave it first last.
struct PlanProblem {
    int line = 0;
    QString name;
    QString column;
    PlanRule rule = PlanRule::IpTwice;
    QStringList arguments;
    std::optional<int> firstLine; // the row that gave it first: its line (0: a plan of names)
    QString firstName;            // and its configuration
};

// The byte counts of the last GSD file written for a configuration, as the GSD file holds them
// (the master's view: its input is the converter's bytes out); nothing when none is recorded.
using LastGsdLookup = std::function<std::optional<GsdLengths>(const QString& configuration)>;

struct PlanCheckOptions {
    // The plan means converters of one subnet to share a station name (--allow-same-names).
    bool allowSameNames = false;
    // The PLC was engineered anew with the new byte counts (--gsd-changed).
    bool gsdChanged = false;
    // Where the last GSD file of each configuration is recorded; empty: no such record, so
    // the byte counts are compared with nothing.
    LastGsdLookup lastGsd;
    // The plan only reads its converters (audit): only whether two rows go to one converter
    // (address_twice) is checked; what they would hold is not sent.
    bool readOnly = false;
};

// Every problem of the plan, in the order of its rows (a row's problems in the order of the
// rules above); none when it may go ahead. A value that does not read as a number or an
// address takes part in no rule: the Set Communication dialog's checks refuse it.
QList<PlanProblem> checkPlan(const QList<PlanRow>& rows, const PlanCheckOptions& options);

// Whether the user may let a problem of this rule pass (an option, or a question the Plant
// window asks): converters that are meant to share a station name, a PLC engineered anew.
bool mayBeLetPass(PlanRule rule);

// The problem in the table's language: the rule's text, filled.
QString planProblemText(const PlanProblem& problem, const LangStrings& texts);
// "line 3, column station_name: …" (the configuration for a plan of names).
QString planProblemLine(const PlanProblem& problem, const LangStrings& texts);
// The problem as a JSON row: line, name, column, rule, reason (in the user's language) and
// state "refused".
QJsonObject planProblemJson(const PlanProblem& problem, const LangStrings& texts);
// What lets the plan go ahead anyway, when one of `problems` may be let pass: the options'
// hint (--allow-same-names, --gsd-changed), one line each; empty when none may.
QStringList planProblemHints(const QList<PlanProblem>& problems, const LangStrings& texts);

// The PROFIBUS segment as the plan compares it: trimmed, letter case aside; nothing when
// empty.
std::optional<QString> segmentKey(const QString& cell);

} // namespace velmarix
