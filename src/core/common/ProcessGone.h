#pragma once

#include <QtGlobal>

namespace velmarix {

// Whether no process `pid` runs on this machine any more. A process that runs, or one that
// cannot be asked about, counts as running: what it left is kept.
bool processIsGone(qint64 pid);

} // namespace velmarix
