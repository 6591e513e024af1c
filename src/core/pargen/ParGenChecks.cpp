/*
 * Walks the dialog's checks in table order and returns at the first failing one, so later values
 * stay unjudged.
 */
#include "pargen/ParGenChecks.h"

#include "common/ParseInt.h"
#include "pargen/EnteredFields.h"

namespace velmarix {

Status Controllo_Dati(const ParGenFields& fields) {
    for (const FieldCheck& check : fieldChecks()) {
        if (!checkApplies(fields, check))
            continue;
        // Text that is no number becomes -1, outside a range starting at 0 or higher.
        const int value = Parse_Int_Def(checkedText(fields, check), -1);
        if (value < check.low || value > check.high)
            return Status::refusal(check.refusal);
    }
    return Status::success();
}

} // namespace velmarix
