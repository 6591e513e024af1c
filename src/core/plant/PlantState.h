#pragma once

#include <QList>
#include <QString>
#include <array>
#include <cstddef>
#include <span>

namespace velmarix {

class LangStrings;

// What one address, configuration or batch row ended as, wherever many are reported (the plant
// commands and the Plant window). Each state is one row of the table in PlantState.cpp.
enum class PlantState {
    Converter,
    New, // answers on the converter's port, but holds no configuration yet
    NoConverter,
    Silent,
    InStep,
    Differs,
    NotBuilt,
    Updated,
    WrittenNotVerified,
    Failed,
    NotStarted,
    NotLookedAt,
    Busy, // a converter that served another transfer every time it was asked: not read yet
    WouldUpdate,
    // batch
    Created,
    Replaced,
    WouldCreate,
    WouldReplace,
    Unchanged,
    Refused,
};
inline constexpr int PlantStateCount = static_cast<int>(PlantState::Refused) + 1;

// What a state's cell looks like, by role: what colour a role is and how a mark is drawn is the
// window's (PlantStateLook), so the core names them only. The mark keeps a state from being told
// by colour alone.
enum class StateColour { Found, Fresh, Good, Warning, Bad, Foreign, Quiet, Waiting, Plain };
enum class StateMark { Tick, Plus, Cross, Dash, Bang, Ring, Dot };

// A state's word: a text of the string table for a state the window shows (the window and
// translators take it from there), or an English word for one only the command-line tool reports.
struct StateWord {
    constexpr StateWord(int number) : text(number) {}
    constexpr StateWord(const char* word) : english(word) {}
    int text = -1;
    const char* english = nullptr;
};

struct PlantStateRow {
    PlantState state;
    const char* id; // in JSON: fixed and English
    StateWord word;
    StateColour colour;
    StateMark mark;
};

// Every state, in the order of PlantState.
std::span<const PlantStateRow> plantStateRows();
const PlantStateRow& stateRow(PlantState state);

// The word in English, as the command-line tool prints it.
QString stateWord(PlantState state);
// The word in the language of `texts`, as the window shows it.
QString stateWord(PlantState state, const LangStrings& texts);
QString stateId(PlantState state);
// The state's word and, when there is one, the reason: "failed: the device answered …".
QString stateText(PlantState state, const QString& reason);
// The states the window shows and can filter by: those whose word is in the string table.
QList<PlantState> windowStates();

class StateCounts {
public:
    void add(PlantState state) { ++counts_[static_cast<std::size_t>(state)]; }
    int operator[](PlantState state) const { return counts_[static_cast<std::size_t>(state)]; }
    int total() const;

private:
    std::array<int, PlantStateCount> counts_{};
};

} // namespace velmarix
