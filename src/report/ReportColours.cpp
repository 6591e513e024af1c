#include "report/ReportColours.h"

namespace velmarix::report {

QColor reportStateColour(PlantState state) {
    switch (state) {
    case PlantState::Converter:
        return {52, 120, 200};
    case PlantState::InStep:
    case PlantState::Updated:
        return {46, 139, 87};
    case PlantState::Differs:
    case PlantState::WrittenNotVerified:
        return {230, 150, 20};
    case PlantState::Failed:
    case PlantState::NotBuilt:
        return {200, 50, 50};
    case PlantState::NoConverter:
        return {150, 110, 180};
    case PlantState::Silent:
        return {170, 170, 170};
    case PlantState::Busy:
        return {200, 175, 60};
    default:
        return {225, 225, 220};
    }
}

} // namespace velmarix::report
