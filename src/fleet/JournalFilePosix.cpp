/*
 * Holds the journal open through one POSIX descriptor, locked from openLocked until the object is
 * destroyed. openLocked checks the kind of file by name and again by descriptor before it waits
 * for the lock. Reads use pread with explicit offsets and writes rely on O_APPEND, so reading an
 * earlier line never moves where the next one lands.
 */
#include "fleet/JournalFile.h"

#include "common/FileFailure.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmarix::fleet {

namespace {

QString kindOf(mode_t mode) {
    if (S_ISLNK(mode))
        return QStringLiteral("it is a symbolic link");
    if (S_ISDIR(mode))
        return QStringLiteral("it is a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("it is a FIFO");
    return QStringLiteral("it is not a regular file");
}

} // namespace

JournalFile::~JournalFile() {
    ::close(int(handle_)); // the lock goes with the descriptor
}

Result<std::unique_ptr<JournalFile>> JournalFile::openLocked(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat named {};
    // A missing name passes, since O_CREAT makes the file below.
    if (::lstat(name.constData(), &named) == 0 && !S_ISREG(named.st_mode))
        return fileFailure("write", path, kindOf(named.st_mode));
    // O_NOFOLLOW: a link put there since is refused too; O_NONBLOCK: a FIFO never waits.
    const int fd = ::open(name.constData(),
                          O_RDWR | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        // Saved first: the lstat below may overwrite errno.
        const int error = errno;
        // A second look turns open's bare error for a link or a folder into the kind of thing that
        // stands there.
        if (::lstat(name.constData(), &named) == 0 && !S_ISREG(named.st_mode))
            return fileFailure("write", path, kindOf(named.st_mode));
        return fileFailure("write", path, systemErrorText(error));
    }
    // The object owns the descriptor from here, so each failure below closes it.
    std::unique_ptr<JournalFile> file(new JournalFile(path, fd));
    struct stat held {};
    // Asked of the descriptor, not the name: something else may have taken the name between lstat
    // and open.
    if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode))
        return fileFailure("write", path, kindOf(held.st_mode));
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // A signal can interrupt the wait; only other errors give up.
    while (::flock(fd, LOCK_EX) != 0)
        if (errno != EINTR)
            return fileFailure("lock", path, systemErrorText(errno));
    // The size was taken before the wait for the lock, so two programs starting together may both
    // sync the folder, which does no harm. A folder that cannot be opened is not an error.
    if (held.st_size == 0) {
        // A new name lasts once its folder is on disk.
        const int folder = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                                  O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder >= 0) {
            ::fsync(folder);
            ::close(folder);
        }
    }
    return file;
}

Result<qint64> JournalFile::size() const {
    struct stat held {};
    if (::fstat(int(handle_), &held) != 0)
        return fileFailure("read", path_, systemErrorText(errno));
    return qint64(held.st_size);
}

Result<QByteArray> JournalFile::readAt(qint64 offset, qint64 count) const {
    QByteArray bytes(count, Qt::Uninitialized);
    qint64 done = 0;
    while (done < count) {
        const ssize_t n =
            ::pread(int(handle_), bytes.data() + done, size_t(count - done), off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fileFailure("read", path_, systemErrorText(errno));
        // The file's end: the result is cut to what was read, so an offset at or past the end
        // gives empty bytes.
        if (n == 0)
            break;
        done += n;
    }
    bytes.truncate(done);
    return bytes;
}

Status JournalFile::appendDurably(const QByteArray& bytes) {
    // write may take only part of the bytes, so the rest is sent again from where it stopped. On
    // an error the part already written stays in the file as a torn line.
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::write(int(handle_), bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes sets no errno, so it is reported as a full disk.
        if (n <= 0)
            return fileFailure("write", path_, systemErrorText(n < 0 ? errno : ENOSPC));
        done += n;
    }
    // Success is returned only after this, as callers touch the converter on the strength of it.
    if (::fdatasync(int(handle_)) != 0)
        return fileFailure("write", path_, systemErrorText(errno));
    return Status::success();
}

} // namespace velmarix::fleet
