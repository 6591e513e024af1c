#pragma once

#include "common/Status.h"

#include <QString>

namespace velmarix {

// The system's own words for an error number (errno).
QString systemErrorText(int error);

// The failure of a file operation as every reader and writer words it:
// Cannot <verb> "<path>": <reason>
Status fileFailure(const char* verb, const QString& path, const QString& reason);

} // namespace velmarix
