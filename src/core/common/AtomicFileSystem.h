#pragma once

// What the atomic writer (AtomicFile.cpp) asks of the system it runs on: each twin,
// AtomicFilePosix.cpp and AtomicFileWindows.cpp, does it in its system's own terms. Only the
// writer and its twins include this.

#include "common/Status.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <optional>

class QFileDevice;

namespace velmarix::atomicfile {

// From the shared part, for the twins.

Status notRegular(const QString& path);
// `.NAME.tmp-PID-RANDOM` beside `target`: what a complete file is called between getting a
// name and the rename.
QString temporaryPath(const QFileInfo& target);
// Removes what killed writers left in `folder` (removeLeftTemporaries).
void removeLeftTemporariesIn(const QDir& folder);

// From each twin.

// The file a write of `path` replaces: `path` itself, or the regular file its links lead to.
// Writing beside that file and renaming over it keeps the user's links as they are.
Result<QString> replaceableTarget(const QString& path);

// `target` replaced whole in the system's own way, `shown` naming it in a failure; nothing when
// the system has no way of its own here (then QSaveFile does it).
std::optional<Status> replaceOwnWay(const QString& target, const QString& shown,
                                    const QByteArray& bytes);

// What QSaveFile wrote to `file` on disk before its rename; a full disk may show only here.
Status syncSaved(QFileDevice& file, const QString& shown);

// What a staged file takes over from the file it replaces.
struct Replaced {
    bool exists = false;
    unsigned mode = 0; // POSIX permission bits
};

// Whether `target` may be replaced (a rename needs only the folder's permission; a file its
// owner made read-only stays so) and what its replacement keeps of it.
Result<Replaced> replacedFile(const QString& target, const QString& shown);

// Writes `bytes` to the new file `written`, with `replaced`'s permissions.
Status writeNewFile(const QString& written, const Replaced& replaced, const QString& shown,
                    const QByteArray& bytes);

// Makes the new folder `made`.
Status makeNewFolder(const QString& made, const QString& shown);

// The file system `folder` lies on, where everything written there is synced at once at a
// commit; nothing where each file was synced as it was written.
std::optional<quint64> fileSystemOf(const QString& folder);
// What was written to the file systems of `points` on disk, before the moves; a full disk may
// show only here.
Status syncData(const QStringList& points);
// The moves into place on disk.
void syncNames(const QStringList& points);

} // namespace velmarix::atomicfile
