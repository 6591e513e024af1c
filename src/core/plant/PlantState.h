#pragma once

#include <QString>
#include <array>
#include <cstddef>

namespace velmarix {

// What one address, configuration or batch row ended as, wherever many are reported (the plant
// commands and the Plant window): one table holds each state's word (for people, in English)
// and its JSON identifier (for scripts, fixed and English).
enum class PlantState {
    Converter,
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

QString stateWord(PlantState state);
QString stateId(PlantState state);
// The state's word and, when there is one, the reason: "failed: the device answered …".
QString stateText(PlantState state, const QString& reason);

class StateCounts {
public:
    void add(PlantState state) { ++counts_[static_cast<std::size_t>(state)]; }
    int operator[](PlantState state) const { return counts_[static_cast<std::size_t>(state)]; }
    int total() const;

private:
    std::array<int, PlantStateCount> counts_{};
};

} // namespace velmarix
