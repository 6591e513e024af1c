// A commit's moves on POSIX: rename, and on Linux renameat2's no-replace move for folders.

#include "common/CommitRecordSystem.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace velmarix::commitrecord {

void syncEverything() {
    ::sync();
}

bool moveOver(const QString& from, const QString& to) {
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

bool moveIntoEmptyPlace(const QString& from, const QString& to) {
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
#ifdef __linux__
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) ==
        0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
#endif
    // A file system without the no-replace move: the check and the move are two steps.
    if (present(to)) {
        errno = EEXIST;
        return false;
    }
    return ::rename(source.constData(), target.constData()) == 0;
}

bool makeSecondName(const QString& path, const QString& backup) {
    return ::link(QFile::encodeName(path).constData(), QFile::encodeName(backup).constData()) == 0;
}

void syncFile(QFileDevice& file) {
    ::fsync(file.handle());
}

} // namespace velmarix::commitrecord
