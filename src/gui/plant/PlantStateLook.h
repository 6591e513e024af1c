#pragma once

#include "plant/PlantState.h"

#include <QColor>
#include <QIcon>

namespace velmarix::gui {

// How a state shows: a colour for the map and the table, and an icon beside its word, so no
// state is told by colour alone.
QColor stateColour(PlantState state);
QIcon stateIcon(PlantState state);

} // namespace velmarix::gui
