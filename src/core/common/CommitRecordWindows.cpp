// A commit's moves on Windows: MoveFileExW, written through, so each move is on disk as it
// returns.

#include "common/CommitRecordSystem.h"

#include <QDir>
#include <QFileDevice>

#include <cerrno>
#include <io.h>
#include <windows.h>

namespace velmarix::commitrecord {

namespace {

const wchar_t* native(const QString& nativePath) {
    return reinterpret_cast<const wchar_t*>(nativePath.utf16());
}

} // namespace

void syncEverything() {}

bool moveOver(const QString& from, const QString& to) {
    // Write-through: the move is on disk when this returns, as the folder's sync makes it on
    // Linux.
    if (MoveFileExW(native(QDir::toNativeSeparators(from)), native(QDir::toNativeSeparators(to)),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    errno = GetLastError() == ERROR_ACCESS_DENIED || GetLastError() == ERROR_SHARING_VIOLATION
                ? EACCES
                : EIO;
    return false;
}

bool moveIntoEmptyPlace(const QString& from, const QString& to) {
    // Qt's move keeps a name's trailing blank, which Windows' plain paths would drop; it never
    // replaces what stands at `to`.
    if (QDir().rename(from, to))
        return true;
    errno = present(to) ? EEXIST : EIO;
    return false;
}

bool makeSecondName(const QString& path, const QString& backup) {
    return CreateHardLinkW(native(QDir::toNativeSeparators(backup)),
                           native(QDir::toNativeSeparators(path)), nullptr);
}

void syncFile(QFileDevice& file) {
    ::_commit(file.handle());
}

} // namespace velmarix::commitrecord
