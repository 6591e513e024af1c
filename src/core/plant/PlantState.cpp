#include "plant/PlantState.h"

#include <numeric>

namespace velmarix {

namespace {

struct Names {
    const char* id;
    const char* word;
};

// In the order of PlantState.
constexpr Names kNames[PlantStateCount] = {
    {"converter", "converter"},
    {"no_converter", "no converter"},
    {"silent", "silent"},
    {"in_step", "in step"},
    {"differs", "differs"},
    {"not_built", "cannot build its image"},
    {"updated", "updated"},
    {"written_not_verified", "written, not verified"},
    {"failed", "failed"},
    {"not_started", "not started"},
    {"not_looked_at", "not looked at"},
    {"busy", "busy, not read yet"},
    {"would_update", "would be updated"},
    {"created", "created"},
    {"replaced", "replaced"},
    {"would_create", "would be created"},
    {"would_replace", "would be replaced"},
    {"unchanged", "would stay as it is"},
    {"refused", "refused"},
};

const Names& namesOf(PlantState state) {
    return kNames[static_cast<std::size_t>(state)];
}

} // namespace

QString stateWord(PlantState state) {
    return QString::fromLatin1(namesOf(state).word);
}

QString stateId(PlantState state) {
    return QString::fromLatin1(namesOf(state).id);
}

QString stateText(PlantState state, const QString& reason) {
    return stateWord(state) + (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason);
}

int StateCounts::total() const {
    return std::accumulate(counts_.begin(), counts_.end(), 0);
}

} // namespace velmarix
