#pragma once

#include "common/ProgramState.h"

namespace velmarix {

// Built-in texts, then the file of `Language_Name` in `Dir_Language`; when that file is
// missing, `Language_Name` becomes "English" and `English.lng` applies if it exists.
void Load_Language(ProgramState& state);

} // namespace velmarix
