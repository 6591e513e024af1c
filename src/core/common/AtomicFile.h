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

// For writing many files at once (a batch): each still replaces its file whole, but reaches the
// disk only at the caller's syncFileSystem, and folders are not searched for leftovers of killed
// writers (a later single write of the same file still removes them).
struct ManyFiles {};
Status writeFileAtomically(const QString& path, const QByteArray& bytes, ManyFiles);

// Pushes everything written to the file system holding `path` to the disk; a failure (a full
// disk showing only now) says so.
Status syncFileSystem(const QString& path);

} // namespace velmarix
