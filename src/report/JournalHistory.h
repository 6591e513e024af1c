#pragma once

#include "common/Status.h"
#include "report/ReportGathering.h"

#include <QString>

namespace velmarix::report {

// The history the journal in the data folder `dirData` (its HISTORY/) holds, for the report: each
// converter change, oldest first, with what the converter held after it (the image read back after
// an update, the one it held before when nothing was sent; unknown after a change that failed or
// never ended), and the SHA-256 of the last whole entry. A journal that does not verify is refused,
// naming its first entry that does not hold; a missing one is an empty history.
Result<RecordedHistory> readRecordedHistory(const QString& dirData);

} // namespace velmarix::report
