#pragma once

#include "plant/PlantState.h"

#include <QString>

namespace velmarix {

class LangStrings;

// A state as the windows and the report word it, in the user's language (the states without a
// text of their own in English).
QString plantStateWord(PlantState state, const LangStrings& texts);

} // namespace velmarix
