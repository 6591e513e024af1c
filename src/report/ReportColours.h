#pragma once

#include "plant/PlantState.h"

#include <QColor>

namespace velmarix::report {

// The colour of each state where no window's look is at hand (velmarix-cli's report): the
// Plant window's colours.
QColor reportStateColour(PlantState state);

} // namespace velmarix::report
