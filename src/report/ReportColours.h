#pragma once

#include "plant/PlantState.h"

#include <QColor>

namespace velmarix::report {

// The colour of each state's colour role (plant/PlantState.h): the one table the Plant window's
// map and table and the report's map and legend all show.
QColor reportStateColour(PlantState state);

} // namespace velmarix::report
