#pragma once

#include "common/Status.h"
#include "image/ConfigRecord.h"

#include <QString>

namespace velmarix {

class ParGenDocument;

// Overwrites the seven settable fields from a parsed `ParGen.xml`; each missing or unreadable
// value takes the loader's default.
void applyParGen(ConfigRecord& record, const ParGenDocument& doc);

// Overwrites the settable fields from the file at `fileParGen`. No file leaves the record as it
// is; a file that is not well-formed is an error and leaves it as it is too.
Status Load_Config(ConfigRecord& record, const QString& fileParGen);

} // namespace velmarix
