#pragma once

#include "common/Status.h"

#include <QByteArray>
#include <QString>

class QIODevice;

namespace velmarix {

// Writes all of `bytes` to `device` and pushes them out of its buffers. A device may take fewer
// bytes than offered; a failed write or a failed flush is an error with the device's own text.
Status writeAllBytes(QIODevice& device, const QByteArray& bytes);

// Replaces `path` whole: the bytes go to a temporary file beside it that is renamed over the old
// one only once every byte is on disk, so a crash or a full disk never leaves a truncated file
// and a failed write keeps the old file as it was. On Linux the temporary file has no name while
// it is written, so a crash leaves nothing behind either.
Status writeFileAtomically(const QString& path, const QByteArray& bytes);

} // namespace velmarix
