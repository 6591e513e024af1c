#pragma once

#include "common/Status.h"

#include <QByteArray>
#include <QString>

namespace velmarix {

// Replaces `path` whole: the bytes go to a sibling temporary file that is renamed over the old
// one only once it is complete, so a crash or a full disk never leaves a truncated file.
Status writeFileAtomically(const QString& path, const QByteArray& bytes);

} // namespace velmarix
