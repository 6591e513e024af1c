#include "common/AtomicFile.h"

#include "common/FileDescriptor.h"

#include "common/FileFailure.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <cerrno>
#include <cstdlib>
#include <optional>
#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#endif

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

#endif

// The name a complete file carries for the moment between getting a name and the rename.
// A name near the file system's limit would outgrow it with the suffix; it goes by a digest.
QString temporaryPrefix(const QFileInfo& target) {
    QString name = target.fileName();
    if (QFile::encodeName(name).size() > 200)
        name = QString::fromLatin1(
            QCryptographicHash::hash(QFile::encodeName(name), QCryptographicHash::Sha1).toHex());
    return QLatin1Char('.') + name + QStringLiteral(".tmp-");
}

QString temporaryPath(const QFileInfo& target) {
    return target.absoluteDir().filePath(
        temporaryPrefix(target) +
        QStringLiteral("%1-%2")
            .arg(QCoreApplication::applicationPid())
            .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
}

Status notRegular(const QString& path) {
    return fileFailure("write", path, QStringLiteral("it is not a regular file"));
}

// The file a write of `path` replaces: `path` itself, or the regular file its links lead to.
// Writing beside that file and renaming over it keeps the user's links as they are.
Result<QString> replaceableTarget(const QString& path) {
#ifdef Q_OS_UNIX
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
#else
    const QFileInfo info(path);
    if (info.isSymLink()) {
        if (!info.exists())
            return fileFailure("write", path, QStringLiteral("it is a link to nothing"));
        const QString end = info.canonicalFilePath();
        if (!QFileInfo(end).isFile())
            return notRegular(path);
        return end;
    }
    if (!info.exists())
        return path;
    if (!info.isFile())
        return notRegular(path);
    return path;
#endif
}

#ifdef Q_OS_UNIX

// Whether `target` is still what the checks found, just before the rename: a regular file or
// nothing.
Status stillReplaceable(const QByteArray& target, const QString& shown) {
    struct stat found {};
    if (::lstat(target.constData(), &found) == 0 && !S_ISREG(found.st_mode))
        return notRegular(shown);
    return Status::success();
}

// A rename needs only the folder's permission; a file its owner made read-only stays so.
Status writable(const QByteArray& target, const QString& shown, mode_t& mode, bool& exists) {
    struct stat found {};
    exists = ::stat(target.constData(), &found) == 0;
    mode = found.st_mode & 07777;
    if (exists && ::faccessat(AT_FDCWD, target.constData(), W_OK, AT_EACCESS) != 0)
        return fileFailure("write", shown, systemErrorText(errno));
    return Status::success();
}

#endif

#ifdef Q_OS_LINUX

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
std::optional<Status> replaceThroughUnnamedFile(const QString& path, const QString& shown,
                                                const QByteArray& bytes) {
    const QFileInfo target(path);
    const QByteArray targetName = QFile::encodeName(target.absoluteFilePath());
    mode_t mode = 0;
    bool exists = false;
    if (const Status ok = writable(targetName, shown, mode, exists); !ok.ok())
        return ok;

    const FileDescriptor fd(::open(QFile::encodeName(target.absolutePath()).constData(),
                                   O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
    if (fd.get() < 0) {
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)
            return std::nullopt;
        return fileFailure("create", shown, systemErrorText(errno));
    }
    if (exists)
        ::fchmod(fd.get(), mode);

    QFile file;
    if (!file.open(fd.get(), QIODevice::WriteOnly | QIODevice::Unbuffered,
                   QFileDevice::DontCloseHandle))
        return fileFailure("write", shown, file.errorString());
    if (const Status written = writeAllBytes(file, bytes); !written.ok())
        return fileFailure("write", shown, written.error());
    if (!syncToDisk(fd.get()))
        return fileFailure("write", shown, systemErrorText(errno));

    removeLeftTemporaries(target);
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

#endif

Status replaceThroughSaveFile(const QString& path, const QString& shown, const QByteArray& bytes) {
    QSaveFile file(path);
    // Unbuffered: each write reaches the system at once, so a refusal carries its own reason.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fileFailure("create", shown, file.errorString());
    // Any return before commit() leaves the old file untouched: QSaveFile's destructor removes
    // the temporary file.
    if (const Status written = writeAllBytes(file, bytes); !written.ok())
        return fileFailure("write", shown, written.error());
#ifdef Q_OS_UNIX
    if (!syncToDisk(file.handle()))
        return fileFailure("write", shown, systemErrorText(errno));
#endif
    if (!file.commit())
        return fileFailure("write", shown, file.errorString());
    return Status::success();
}

bool renameOver(const QString& from, const QString& to) {
#ifdef Q_OS_WIN
    // Write-through: the move is on disk when this returns, as the folder's sync makes it on
    // Linux. errno carries the reason for the caller's message.
    if (MoveFileExW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(from).utf16()),
                    reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(to).utf16()),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    errno = GetLastError() == ERROR_ACCESS_DENIED || GetLastError() == ERROR_SHARING_VIOLATION
                ? EACCES
                : EIO;
    return false;
#else
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
#endif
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

Status checkReplaceable(const QString& path) {
    return replaceableTarget(path).status();
}

Status writeFileAtomically(const QString& path, const QByteArray& bytes) {
    const Result<QString> target = replaceableTarget(path);
    if (!target.ok())
        return target.status();
#ifdef Q_OS_LINUX
    if (std::optional<Status> replaced = replaceThroughUnnamedFile(target.value(), path, bytes))
        return *replaced;
#endif
    return replaceThroughSaveFile(target.value(), path, bytes);
}

StagedFiles::~StagedFiles() {
    discard();
}

Status StagedFiles::makeFolder(const QString& path) {
#ifdef Q_OS_UNIX
    if (::mkdir(QFile::encodeName(path).constData(), 0777) != 0)
        return fileFailure("create", path, systemErrorText(errno));
#else
    if (QFileInfo::exists(path) || !QDir().mkdir(path))
        return fileFailure("create", path, QStringLiteral("the folder cannot be made"));
#endif
    folders_.append(path);
    return Status::success();
}

Status StagedFiles::stage(const QString& path, const QByteArray& bytes) {
    const Result<QString> target = replaceableTarget(path);
    if (!target.ok())
        return target.status();
    const QString temporary = temporaryPath(QFileInfo(target.value()));
#ifdef Q_OS_UNIX
    mode_t mode = 0;
    bool exists = false;
    if (const Status ok = writable(QFile::encodeName(target.value()), path, mode, exists); !ok.ok())
        return ok;
    const FileDescriptor fd(::open(QFile::encodeName(temporary).constData(),
                                   O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd.get() < 0)
        return fileFailure("create", path, systemErrorText(errno));
    files_.append({temporary, target.value(), path});
    if (exists)
        ::fchmod(fd.get(), mode);
    QFile file;
    if (!file.open(fd.get(), QIODevice::WriteOnly | QIODevice::Unbuffered,
                   QFileDevice::DontCloseHandle))
        return fileFailure("write", path, file.errorString());
    if (const Status written = writeAllBytes(file, bytes); !written.ok())
        return fileFailure("write", path, written.error());
    // One sync per file system at commit instead of one per file.
    struct stat info {};
    if (::fstat(fd.get(), &info) == 0 && !devices_.contains(quint64(info.st_dev))) {
        devices_.append(quint64(info.st_dev));
        syncPoints_.append(temporary);
    }
#else
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
        return fileFailure("create", path, file.errorString());
    files_.append({temporary, target.value(), path});
    if (const Status written = writeAllBytes(file, bytes); !written.ok())
        return fileFailure("write", path, written.error());
#ifdef Q_OS_WIN
    // On disk before any target is replaced; a full disk may show only here.
    if (::_commit(file.handle()) != 0)
        return fileFailure("write", path, systemErrorText(errno));
#endif
#endif
    return Status::success();
}

Status StagedFiles::commit() {
#ifdef Q_OS_LINUX
    // A full disk may show only here; then no target has changed yet.
    for (const QString& point : std::as_const(syncPoints_)) {
        const FileDescriptor fd(::open(QFile::encodeName(point).constData(), O_RDONLY | O_CLOEXEC));
        if (fd.get() < 0 || ::syncfs(fd.get()) != 0) {
            const Status failed =
                fileFailure("write", QFileInfo(point).absolutePath(), systemErrorText(errno));
            discard();
            return failed;
        }
    }
#elif defined(Q_OS_UNIX)
    ::sync();
#endif
    for (qsizetype i = 0; i < files_.size(); ++i) {
        const Staged& file = files_[i];
#ifdef Q_OS_UNIX
        Status renamed = stillReplaceable(QFile::encodeName(file.target), file.shown);
#else
        Status renamed = Status::success();
#endif
        if (renamed.ok() && !renameOver(file.temporary, file.target))
            renamed = fileFailure("write", file.shown, systemErrorText(errno));
        if (!renamed.ok()) {
            // Only something changing the folders meanwhile gets here; the files before this
            // one are in place.
            files_.remove(0, i);
            folders_.clear();
            discard();
            return renamed;
        }
    }
#ifdef Q_OS_LINUX
    // The renames last once the folders are on disk; the data they name is there already.
    for (const QString& point : std::as_const(syncPoints_)) {
        const QString folder = QFileInfo(point).absolutePath();
        const FileDescriptor fd(
            ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (fd.get() >= 0)
            ::syncfs(fd.get());
    }
#endif
    files_.clear();
    folders_.clear();
    syncPoints_.clear();
    devices_.clear();
    return Status::success();
}

void StagedFiles::discard() {
    for (auto file = files_.crbegin(); file != files_.crend(); ++file)
        QFile::remove(file->temporary);
    for (auto folder = folders_.crbegin(); folder != folders_.crend(); ++folder)
        QDir().rmdir(*folder);
    files_.clear();
    folders_.clear();
    syncPoints_.clear();
    devices_.clear();
}

} // namespace velmarix
