#pragma once

// What a commit (CommitRecord.cpp) asks of the system it runs on: each twin,
// CommitRecordPosix.cpp and CommitRecordWindows.cpp, does it in its system's own terms. Only the
// commit and its twins include this.

#include <QString>

class QFileDevice;

namespace velmarix::commitrecord {

// From the shared part, for the twins.

// Something, or a link to nothing, stands at `path`.
bool present(const QString& path);

// From each twin. A move that fails leaves the reason in errno, for the caller's message.

// What every move so far did, on disk; nothing where each move is on disk as it returns.
void syncEverything();
// Moves `from` over `to`, replacing what stands there.
bool moveOver(const QString& from, const QString& to);
// Moves the folder `from` to `to` only where nothing stands: a configuration someone made
// meanwhile is theirs, not replaced.
bool moveIntoEmptyPlace(const QString& from, const QString& to);
// A second name `backup` for the file `path`; false where the file system has none.
bool makeSecondName(const QString& path, const QString& backup);
// What was written to `file` on disk.
void syncFile(QFileDevice& file);

} // namespace velmarix::commitrecord
