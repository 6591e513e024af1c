/*
 * Words a state for the user by a switch over the states with a case of their own, and hands the
 * others to the one-argument stateWord.
 */
#include "plant/PlantStateWords.h"

#include "localisation/LangStrings.h"
#include "localisation/TextIds.h"

namespace velmarix {

// Takes text numbers directly, not from the rows behind stateRow, so a changed text number has to
// be changed in both places.
QString plantStateWord(PlantState state, const LangStrings& texts) {
    switch (state) {
    case PlantState::Converter:
        return texts.text(text::PlantStateConverter);
    case PlantState::NoConverter:
        return texts.text(text::PlantStateNoConverter);
    case PlantState::Silent:
        return texts.text(text::PlantStateSilent);
    case PlantState::InStep:
        return texts.text(text::PlantStateInStep);
    case PlantState::Differs:
        return texts.text(text::PlantStateDiffers);
    case PlantState::NotBuilt:
        return texts.text(text::PlantStateNotBuilt);
    case PlantState::Updated:
        return texts.text(text::PlantStateUpdated);
    case PlantState::WrittenNotVerified:
        return texts.text(text::PlantStateNotVerified);
    case PlantState::Failed:
        return texts.text(text::PlantStateFailed);
    case PlantState::NotStarted:
        return texts.text(text::PlantStateNotStarted);
    case PlantState::NotLookedAt:
        return texts.text(text::PlantStateNotLookedAt);
    case PlantState::Busy:
        return texts.text(text::PlantStateBusy);
    default:
        // This overload is not given `texts`, so a state that ends here keeps its built-in word
        // whatever the user's language.
        return stateWord(state);
    }
}

} // namespace velmarix
