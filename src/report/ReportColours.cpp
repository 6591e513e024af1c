/*
 * Gives a plant state its colour in two steps: the state's row names a colour role, and the switch
 * turns the role into fixed RGB values. States with the same role therefore look alike.
 */
#include "report/ReportColours.h"

namespace velmarix::report {

QColor reportStateColour(PlantState state) {
    switch (stateRow(state).colour) {
    case StateColour::Found:
        return {52, 120, 200};
    case StateColour::Fresh: // a new converter: one to commission, apart from every other
        return {0, 160, 170};
    case StateColour::Good:
        return {46, 139, 87};
    case StateColour::Warning:
        return {230, 150, 20};
    case StateColour::Bad:
        return {200, 50, 50};
    case StateColour::Foreign:
        return {150, 110, 180};
    case StateColour::Quiet:
        return {170, 170, 170};
    case StateColour::Waiting:
        return {200, 175, 60};
    case StateColour::Plain:
        // Plain takes the pale grey after the switch, as would a role without a case.
        break;
    }
    return {225, 225, 220};
}

} // namespace velmarix::report
