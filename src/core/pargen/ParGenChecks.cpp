/*
 * Runs the table of range checks over a set of fields, stopping at the first failure, and applies
 * them to a configuration read from disk.
 */
#include "pargen/ParGenChecks.h"

#include "common/ParseInt.h"
#include "pargen/EnteredFields.h"

namespace velmarix {

Status Controllo_Dati(const ParGenFields& fields) {
    for (const FieldCheck& check : fieldChecks()) {
        if (!checkApplies(fields, check))
            continue;
        // Text that is no number becomes -1, below every row's low bound of 0 or 1, so it is
        // refused just as 256 is in an octet.
        const int value = Parse_Int_Def(checkedText(fields, check), -1);
        if (value < check.low || value > check.high)
            return Status::refusal(check.refusal);
    }
    return Status::success();
}

Result<ParGenReading> readParGenChecked(const QString& path) {
    // A missing file is no error here: its default values go through the checks.
    Result<ParGenReading> reading = readParGenForDialog(path);
    if (!reading.ok())
        return reading;
    if (Status checked = Controllo_Dati(reading->fields); !checked.ok())
        return checked;
    return reading;
}

} // namespace velmarix
