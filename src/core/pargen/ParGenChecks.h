#pragma once

#include "pargen/ParGenFile.h"

#include <optional>

namespace velmarix {

// The Set Communication dialog's checks, in their order. Returns the number of the message of
// the first failing check, or nothing when every value is valid.
std::optional<int> Controllo_Dati(const ParGenFields& fields);

} // namespace velmarix
