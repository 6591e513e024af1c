// The atomic writer on POSIX: links resolved with lstat/realpath, the mode of a replaced file
// kept, fsync before every rename. Linux adds a temporary file without a name (O_TMPFILE) and
// one sync per file system (syncfs).

#include "common/AtomicFile.h"
#include "common/AtomicFileSystem.h"
#include "common/FileDescriptor.h"
#include "common/FileFailure.h"

#include <QFile>
#include <QFileDevice>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmarix::atomicfile {

namespace {

// Data reaches the disk only at fsync on most file systems; a full disk may show only there.
// File systems that cannot sync (EINVAL, EROFS on special mounts) have nothing more to report.
bool syncToDisk(int fd) {
    return ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
}

// Writes `bytes` to the new, open file `fd`, with `replaced`'s mode.
Status writeDescriptor(int fd, const Replaced& replaced, const QString& shown,
                       const QByteArray& bytes) {
    if (replaced.exists)
        ::fchmod(fd, mode_t(replaced.mode));
    QFile file;
    if (!file.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle))
        return fileFailure("write", shown, file.errorString());
    if (const Status written = writeAllBytes(file, bytes); !written.ok())
        return fileFailure("write", shown, written.error());
    return Status::success();
}

#ifdef __linux__

// Whether `target` is still what the checks found, just before the rename: a regular file or
// nothing.
Status stillReplaceable(const QByteArray& target, const QString& shown) {
    struct stat found {};
    if (::lstat(target.constData(), &found) == 0 && !S_ISREG(found.st_mode))
        return notRegular(shown);
    return Status::success();
}

#endif

} // namespace

Result<QString> replaceableTarget(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat found {};
    if (::lstat(name.constData(), &found) != 0) {
        if (errno == ENOENT)
            return path; // a new file
        return fileFailure("write", path, systemErrorText(errno));
    }
    if (S_ISREG(found.st_mode))
        return path;
    if (!S_ISLNK(found.st_mode))
        return notRegular(path);
    char* resolved = ::realpath(name.constData(), nullptr);
    if (resolved == nullptr) {
        if (errno == ENOENT)
            return fileFailure("write", path, QStringLiteral("it is a link to nothing"));
        return fileFailure("write", path, systemErrorText(errno));
    }
    const QString end = QFile::decodeName(resolved);
    std::free(resolved);
    if (::stat(QFile::encodeName(end).constData(), &found) != 0 || !S_ISREG(found.st_mode))
        return fileFailure("write", path,
                           QStringLiteral("it leads to \"%1\", which is not a regular file")
                               .arg(QDir::toNativeSeparators(end)));
    return end;
}

Result<Replaced> replacedFile(const QString& target, const QString& shown) {
    const QByteArray name = QFile::encodeName(target);
    struct stat found {};
    Replaced replaced;
    replaced.exists = ::stat(name.constData(), &found) == 0;
    replaced.mode = found.st_mode & 07777;
    if (replaced.exists && ::faccessat(AT_FDCWD, name.constData(), W_OK, AT_EACCESS) != 0)
        return fileFailure("write", shown, systemErrorText(errno));
    return replaced;
}

Status syncSaved(QFileDevice& file, const QString& shown) {
    if (!syncToDisk(file.handle()))
        return fileFailure("write", shown, systemErrorText(errno));
    return Status::success();
}

Status writeNewFile(const QString& written, const Replaced& replaced, const QString& shown,
                    const QByteArray& bytes) {
    const FileDescriptor fd(::open(QFile::encodeName(written).constData(),
                                   O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd.get() < 0)
        return fileFailure("create", shown, systemErrorText(errno));
    return writeDescriptor(fd.get(), replaced, shown, bytes);
}

Status makeNewFolder(const QString& made, const QString& shown) {
    if (::mkdir(QFile::encodeName(made).constData(), 0777) != 0)
        return fileFailure("create", shown, systemErrorText(errno));
    return Status::success();
}

std::optional<quint64> fileSystemOf(const QString& folder) {
    struct stat info {};
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0)
        return std::nullopt;
    return quint64(info.st_dev);
}

#ifdef __linux__

// The new contents go into an unnamed file (O_TMPFILE) that is given a name only once it is
// complete and on disk, then renamed over the old file. A crash while writing leaves nothing
// behind. Nothing when this file system cannot do it.
std::optional<Status> replaceOwnWay(const QString& path, const QString& shown,
                                    const QByteArray& bytes) {
    const QFileInfo target(path);
    // Only this way names its temporary files ours; QSaveFile's are its own.
    removeLeftTemporariesIn(target.absoluteDir());
    const QByteArray targetName = QFile::encodeName(target.absoluteFilePath());
    const Result<Replaced> replaced = replacedFile(target.absoluteFilePath(), shown);
    if (!replaced.ok())
        return replaced.status();

    const FileDescriptor fd(::open(QFile::encodeName(target.absolutePath()).constData(),
                                   O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
    if (fd.get() < 0) {
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)
            return std::nullopt;
        return fileFailure("create", shown, systemErrorText(errno));
    }
    if (const Status written = writeDescriptor(fd.get(), replaced.value(), shown, bytes);
        !written.ok())
        return written;
    if (!syncToDisk(fd.get()))
        return fileFailure("write", shown, systemErrorText(errno));

    const QByteArray temporary = QFile::encodeName(temporaryPath(target));
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd.get());
    if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, temporary.constData(), AT_SYMLINK_FOLLOW) !=
        0) {
        if (errno == ENOENT) // no /proc here
            return std::nullopt;
        return fileFailure("write", shown, systemErrorText(errno));
    }
    if (const Status still = stillReplaceable(targetName, shown); !still.ok()) {
        ::unlink(temporary.constData());
        return still;
    }
    if (::rename(temporary.constData(), targetName.constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        return fileFailure("write", shown, systemErrorText(error));
    }
    // The rename itself lasts once the folder is on disk.
    const FileDescriptor folder(::open(QFile::encodeName(target.absolutePath()).constData(),
                                       O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() >= 0)
        ::fsync(folder.get());
    return Status::success();
}

Status syncData(const QStringList& points) {
    for (const QString& point : points) {
        const FileDescriptor fd(::open(QFile::encodeName(point).constData(), O_RDONLY | O_CLOEXEC));
        if (fd.get() < 0 || ::syncfs(fd.get()) != 0)
            return fileFailure("write", point, systemErrorText(errno));
    }
    return Status::success();
}

void syncNames(const QStringList& points) {
    for (const QString& point : points) {
        const FileDescriptor fd(
            ::open(QFile::encodeName(point).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (fd.get() >= 0)
            ::syncfs(fd.get());
    }
}

#else

std::optional<Status> replaceOwnWay(const QString&, const QString&, const QByteArray&) {
    return std::nullopt;
}

Status syncData(const QStringList&) {
    ::sync();
    return Status::success();
}

void syncNames(const QStringList&) {
    ::sync();
}

#endif

} // namespace velmarix::atomicfile
