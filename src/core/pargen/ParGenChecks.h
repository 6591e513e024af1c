#pragma once

#include "pargen/ParGenFile.h"

namespace velmarix {

// The Set Communication dialog's checks, in their order: the refusal of the first failing
// check (worded by its text), or success when every value is valid.
Status Controllo_Dati(const ParGenFields& fields);

// A configuration's file read as the dialog reads it, refused when the dialog would refuse its
// values: what may be sent to a converter.
Result<ParGenReading> readParGenChecked(const QString& path);

} // namespace velmarix
