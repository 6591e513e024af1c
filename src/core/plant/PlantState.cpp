/*
 * Holds one constant table with a row per state and answers lookups from it: word, JSON
 * identifier, the list of states the window shows, and the total of a tally. The table is read by
 * position, the state's enum value being the index, so a compile-time check ties its order to the
 * enum. Words come from two sources, a fixed English literal in the row or a number of the string
 * table, and which of them is set also decides whether the window lists the state.
 */
#include "plant/PlantState.h"

#include "localisation/LangStrings.h"
#include "localisation/TextIds.h"

#include <numeric>

namespace velmarix {

namespace {

using C = StateColour;
using M = StateMark;

// One row per state, in the order of PlantState. A new state is a row here, plus its text in
// the string table when the window shows it.
constexpr PlantStateRow kStates[] = {
    {PlantState::Converter, "converter", text::PlantStateConverter, C::Found, M::Tick},
    {PlantState::New, "new", text::PlantStateNew, C::Fresh, M::Plus},
    {PlantState::NoConverter, "no_converter", text::PlantStateNoConverter, C::Foreign, M::Ring},
    {PlantState::Silent, "silent", text::PlantStateSilent, C::Quiet, M::Dash},
    {PlantState::InStep, "in_step", text::PlantStateInStep, C::Good, M::Tick},
    {PlantState::Differs, "differs", text::PlantStateDiffers, C::Warning, M::Bang},
    {PlantState::NotBuilt, "not_built", text::PlantStateNotBuilt, C::Bad, M::Cross},
    {PlantState::Updated, "updated", text::PlantStateUpdated, C::Good, M::Tick},
    {PlantState::WrittenNotVerified, "written_not_verified", text::PlantStateNotVerified,
     C::Warning, M::Bang},
    {PlantState::Failed, "failed", text::PlantStateFailed, C::Bad, M::Cross},
    {PlantState::NotStarted, "not_started", text::PlantStateNotStarted, C::Plain, M::Dash},
    {PlantState::NotLookedAt, "not_looked_at", text::PlantStateNotLookedAt, C::Plain, M::Dot},
    // There, but not read.
    {PlantState::Busy, "busy", text::PlantStateBusy, C::Waiting, M::Ring},
    // Only the command-line tool reports these: English words.
    {PlantState::WouldUpdate, "would_update", "would be updated", C::Plain, M::Dot},
    {PlantState::Created, "created", "created", C::Plain, M::Dot},
    {PlantState::Replaced, "replaced", "replaced", C::Plain, M::Dot},
    {PlantState::WouldCreate, "would_create", "would be created", C::Plain, M::Dot},
    {PlantState::WouldReplace, "would_replace", "would be replaced", C::Plain, M::Dot},
    {PlantState::Unchanged, "unchanged", "would stay as it is", C::Plain, M::Dot},
    {PlantState::Refused, "refused", "refused", C::Plain, M::Dot},
};

// Runs at compile time, so a state added, removed or moved in only one of the two places stops the
// build and never shifts the lookups.
constexpr bool inStateOrder() {
    // The length is compared first: with a row missing at the end, the loop below would still find
    // the remaining rows in order.
    if (std::size(kStates) != PlantStateCount)
        return false;
    for (std::size_t i = 0; i < std::size(kStates); ++i)
        if (static_cast<std::size_t>(kStates[i].state) != i)
            return false;
    return true;
}
static_assert(inStateOrder(), "one row per state, in the order of PlantState");

} // namespace

std::span<const PlantStateRow> plantStateRows() {
    return kStates;
}

// Indexes without a search or a bounds check: `state` must be one of the enumerators, not a number
// cast from elsewhere.
const PlantStateRow& stateRow(PlantState state) {
    return kStates[static_cast<std::size_t>(state)];
}

// The literal wins when the row has one; otherwise the number is looked up in the built-in texts,
// so no LangStrings is needed.
QString stateWord(PlantState state) {
    const StateWord& word = stateRow(state).word;
    return word.english ? QString::fromLatin1(word.english) : builtinText(word.text);
}

// Only rows with a string table number follow the language of `texts`; a row with a literal reads
// the same in each language.
QString stateWord(PlantState state, const LangStrings& texts) {
    const StateWord& word = stateRow(state).word;
    return word.english ? QString::fromLatin1(word.english) : texts.text(word.text);
}

QString stateId(PlantState state) {
    return QString::fromLatin1(stateRow(state).id);
}

// The separator comes only with a reason: Refused with "x" gives "refused: x", with an empty
// reason just "refused".
QString stateText(PlantState state, const QString& reason) {
    return stateWord(state) + (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason);
}

QList<PlantState> windowStates() {
    QList<PlantState> states;
    // A null `english` marks a row built from a text number, so giving a row a literal word takes
    // its state out of this list.
    for (const PlantStateRow& row : kStates)
        if (!row.word.english)
            states << row.state;
    return states;
}

int StateCounts::total() const {
    return std::accumulate(counts_.begin(), counts_.end(), 0);
}

} // namespace velmarix
