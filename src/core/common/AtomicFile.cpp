#include "common/AtomicFile.h"

#include "common/FileFailure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <optional>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace velmarix {

namespace {

#ifdef Q_OS_UNIX

// Data reaches the disk only at fsync on most file systems; a full disk may show only there.
// File systems that cannot sync (EINVAL, EROFS on special mounts) have nothing more to report.
bool syncToDisk(int fd) {
    return ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

#endif

#ifdef Q_OS_LINUX

// The name a complete file carries for the moment between getting a name and the rename.
QString temporaryPrefix(const QFileInfo& target) {
    return QLatin1Char('.') + target.fileName() + QStringLiteral(".tmp-");
}

// A writer killed between naming its file and the rename leaves that name behind; it is removed
// by the next writer of the same file, once the process that made it is gone.
void removeLeftTemporaries(const QFileInfo& target) {
    const QString prefix = temporaryPrefix(target);
    const QDir folder = target.absoluteDir();
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!name.startsWith(prefix))
            continue;
        bool isPid = false;
        const qint64 pid = name.mid(prefix.size()).section(u'-', 0, 0).toLongLong(&isPid);
        if (isPid && pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
            QFile::remove(folder.filePath(name));
    }
}

// Linux: the new contents go into an unnamed file (O_TMPFILE) that is given a name only once it
// is complete and on disk, then renamed over the old file. A crash while writing leaves nothing
// behind. Nothing when this file system cannot do it; the caller falls back to QSaveFile.
std::optional<Status> replaceThroughUnnamedFile(const QString& path, const QByteArray& bytes,
                                                bool oneOfMany) {
    const QFileInfo target(path);
    const QByteArray targetName = QFile::encodeName(target.absoluteFilePath());
    struct stat existing {};
    const bool exists = ::lstat(targetName.constData(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode))
        return std::nullopt; // links and the like: QSaveFile's rules apply
    // A rename needs only the folder's permission; a file its owner made read-only stays so.
    if (exists && ::faccessat(AT_FDCWD, targetName.constData(), W_OK, AT_EACCESS) != 0)
        return fileFailure("write", path, systemErrorText(errno));

    const FileDescriptor fd(::open(QFile::encodeName(target.absolutePath()).constData(),
                                   O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
    if (fd.get() < 0) {
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)
            return std::nullopt;
        return fileFailure("create", path, systemErrorText(errno));
    }
    if (exists)
        ::fchmod(fd.get(), existing.st_mode & 07777);

    QFile file;
    if (!file.open(fd.get(), QIODevice::WriteOnly | QIODevice::Unbuffered,
                   QFileDevice::DontCloseHandle))
        return fileFailure("write", path, file.errorString());
    if (const Status written = writeAllBytes(file, bytes); !written.ok())
        return fileFailure("write", path, written.error());
    if (!oneOfMany && !syncToDisk(fd.get()))
        return fileFailure("write", path, systemErrorText(errno));

    if (!oneOfMany)
        removeLeftTemporaries(target);
    const QByteArray temporary = QFile::encodeName(target.absoluteDir().filePath(
        temporaryPrefix(target) +
        QStringLiteral("%1-%2")
            .arg(::getpid())
            .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'))));
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd.get());
    if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, temporary.constData(), AT_SYMLINK_FOLLOW) !=
        0) {
        if (errno == ENOENT) // no /proc here
            return std::nullopt;
        return fileFailure("write", path, systemErrorText(errno));
    }
    if (::rename(temporary.constData(), targetName.constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        return fileFailure("write", path, systemErrorText(error));
    }
    if (oneOfMany)
        return Status::success();
    // The rename itself lasts once the folder is on disk.
    const FileDescriptor folder(::open(QFile::encodeName(target.absolutePath()).constData(),
                                       O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() >= 0)
        ::fsync(folder.get());
    return Status::success();
}

#endif

Status replaceThroughSaveFile(const QString& path, const QByteArray& bytes, bool oneOfMany) {
    QSaveFile file(path);
    // Unbuffered: each write reaches the system at once, so a refusal carries its own reason.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fileFailure("create", path, file.errorString());
    // Any return before commit() leaves the old file untouched: QSaveFile's destructor removes
    // the temporary file.
    if (const Status written = writeAllBytes(file, bytes); !written.ok())
        return fileFailure("write", path, written.error());
#ifdef Q_OS_UNIX
    if (!oneOfMany && !syncToDisk(file.handle()))
        return fileFailure("write", path, systemErrorText(errno));
#else
    (void)oneOfMany;
#endif
    if (!file.commit())
        return fileFailure("write", path, file.errorString());
    return Status::success();
}

} // namespace

Status writeAllBytes(QIODevice& device, const QByteArray& bytes) {
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 n = device.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0)
            return Status::failure(device.errorString());
        done += n;
    }
    // QFileDevice buffers writes; the disk may refuse them only now.
    if (auto* file = qobject_cast<QFileDevice*>(&device); file && !file->flush())
        return Status::failure(file->errorString());
    return Status::success();
}

namespace {

Status replaceFile(const QString& path, const QByteArray& bytes, bool oneOfMany) {
#ifdef Q_OS_LINUX
    if (std::optional<Status> replaced = replaceThroughUnnamedFile(path, bytes, oneOfMany))
        return *replaced;
#endif
    return replaceThroughSaveFile(path, bytes, oneOfMany);
}

} // namespace

Status writeFileAtomically(const QString& path, const QByteArray& bytes) {
    return replaceFile(path, bytes, false);
}

Status writeFileAtomically(const QString& path, const QByteArray& bytes, ManyFiles) {
    return replaceFile(path, bytes, true);
}

Status syncFileSystem(const QString& path) {
#ifdef Q_OS_LINUX
    const FileDescriptor fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        return fileFailure("write", path, systemErrorText(errno));
    if (::syncfs(fd.get()) != 0)
        return fileFailure("write", path, systemErrorText(errno));
#elif defined(Q_OS_UNIX)
    (void)path;
    ::sync();
#else
    (void)path; // QSaveFile's commit is all Windows offers without a handle per file
#endif
    return Status::success();
}

} // namespace velmarix
