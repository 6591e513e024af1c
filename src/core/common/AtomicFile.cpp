#include "common/AtomicFile.h"

#include "common/FileDescriptor.h"

#include "common/FileFailure.h"
#include "common/ProcessGone.h"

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

// A hidden name beside `target`: `.NAME.KIND-PID-RANDOM`.
QString hiddenPath(const QFileInfo& target, const QString& kind) {
    QString prefix = temporaryPrefix(target);
    prefix.replace(prefix.size() - 4, 3, kind);
    return target.absoluteDir().filePath(
        prefix + QStringLiteral("%1-%2")
                     .arg(QCoreApplication::applicationPid())
                     .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
}

// `path` made absolute as it is written: a name's trailing blank stays (Windows' own full path
// would drop it).
QString fullPath(const QString& path) {
    return QDir::cleanPath(QDir::current().absoluteFilePath(path));
}

[[maybe_unused]] QString temporaryPath(const QFileInfo& target) {
    return hiddenPath(target, QStringLiteral("tmp"));
}

// What a name our writers give holds: `.NAME.KIND-PID-RANDOM` (8 hex digits).
struct OwnName {
    QStringView kind;
    qint64 pid = 0;
};

std::optional<OwnName> ownNameParts(QStringView name) {
    const qsizetype randomDash = name.lastIndexOf(u'-');
    if (!name.startsWith(u'.') || randomDash < 2 || name.size() - randomDash - 1 != 8)
        return std::nullopt;
    for (const QChar c : name.sliced(randomDash + 1))
        if (!c.isDigit() && !(c >= u'a' && c <= u'f'))
            return std::nullopt;
    // Searches that never start below 0: a negative start counts from the end.
    const qsizetype pidDash = name.lastIndexOf(u'-', randomDash - 1);
    if (pidDash < 2)
        return std::nullopt;
    bool isNumber = false;
    const qint64 pid = name.sliced(pidDash + 1, randomDash - pidDash - 1).toLongLong(&isNumber);
    const qsizetype dot = name.lastIndexOf(u'.', pidDash - 1);
    if (!isNumber || pid <= 0 || dot <= 0)
        return std::nullopt;
    const QStringView kind = name.sliced(dot + 1, pidDash - dot - 1);
    if (kind != u"tmp" && kind != u"staged" && kind != u"backup")
        return std::nullopt;
    return OwnName{kind, pid};
}

// A writer killed between naming its temporary file and the rename leaves that name behind; the
// next writer into the folder that names its files so (writeFileAtomically on Linux, StagedFiles
// everywhere, recoverCommits for the records' folder) removes it once the process that made it
// is gone; a running program's, this one's included, stay. Staged files, staged folders and
// backups are the commit record's to remove (recoverCommits), not these.
void removeLeftTemporariesIn(const QDir& folder) {
    for (const QString& name : folder.entryList({QStringLiteral(".*.tmp-*")},
                                                QDir::Files | QDir::Hidden | QDir::System)) {
        const std::optional<OwnName> own = ownNameParts(name);
        if (own && own->kind == u"tmp" && processIsGone(own->pid))
            QFile::remove(folder.filePath(name));
    }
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
    // Only this way names its temporary files ours; QSaveFile's (elsewhere) are its own.
    removeLeftTemporariesIn(QFileInfo(target.value()).absoluteDir());
    if (std::optional<Status> replaced = replaceThroughUnnamedFile(target.value(), path, bytes))
        return *replaced;
#endif
    return replaceThroughSaveFile(target.value(), path, bytes);
}

void removeLeftTemporaries(const QString& folder) {
    removeLeftTemporariesIn(QDir(folder));
}

bool isWriterOwnName(const QString& fileName) {
    return isCommitRecordName(fileName) || ownNameParts(fileName).has_value();
}

StagedFiles::StagedFiles(QString recordFolder) : recordFolder_(std::move(recordFolder)) {}

StagedFiles::~StagedFiles() {
    discard();
}

Status StagedFiles::startRecord() {
    if (record_)
        return Status::success();
    Result<std::unique_ptr<CommitRecord>> started = CommitRecord::start(recordFolder_);
    if (!started.ok())
        return started.status();
    record_ = std::move(started.value());
    return Status::success();
}

QString StagedFiles::insideStagedFolder(const QString& path) const {
    const QString clean = fullPath(path);
    for (const CommitStep& step : steps_)
        if (step.folder && clean.startsWith(step.to + QLatin1Char('/')))
            return step.from + clean.mid(step.to.size());
    return QString();
}

void StagedFiles::noteSyncPoint([[maybe_unused]] const QString& folder) {
#ifdef Q_OS_UNIX
    // One sync per file system at commit instead of one per file, through a folder that is
    // there before the moves and after them.
    struct stat info {};
    if (::stat(QFile::encodeName(folder).constData(), &info) == 0 &&
        !devices_.contains(quint64(info.st_dev))) {
        devices_.append(quint64(info.st_dev));
        syncPoints_.append(folder);
    }
#endif
}

Status StagedFiles::makeFolder(const QString& path) {
    const QString clean = fullPath(path);
    QString made = insideStagedFolder(clean);
    const bool hidden = made.isEmpty();
    if (hidden) {
        if (QFileInfo(clean).exists() || QFileInfo(clean).isSymLink())
            return fileFailure("create", path, systemErrorText(EEXIST));
        if (const Status started = startRecord(); !started.ok())
            return started;
        made = hiddenPath(QFileInfo(clean), QStringLiteral("staged"));
        const CommitStep step{made, clean, QString(), true};
        if (const Status noted = record_->noteStep(step); !noted.ok())
            return noted;
        steps_.append(step);
        noteSyncPoint(QFileInfo(clean).absolutePath());
    }
#ifdef Q_OS_UNIX
    if (::mkdir(QFile::encodeName(made).constData(), 0777) != 0)
        return fileFailure("create", path, systemErrorText(errno));
#else
    if (QFileInfo::exists(made) || !QDir().mkdir(made))
        return fileFailure("create", path, QStringLiteral("the folder cannot be made"));
#endif
    return Status::success();
}

Status StagedFiles::stage(const QString& path, const QByteArray& bytes) {
    // Inside a folder made here nothing shows before the folder does: the file takes its own
    // name at once.
    QString written = insideStagedFolder(path);
    const bool direct = !written.isEmpty();
#ifdef Q_OS_UNIX
    mode_t mode = 0;
    bool exists = false;
#endif
    if (!direct) {
        const Result<QString> target = replaceableTarget(path);
        if (!target.ok())
            return target.status();
        const QFileInfo targetInfo(target.value());
#ifdef Q_OS_UNIX
        if (const Status ok = writable(QFile::encodeName(target.value()), path, mode, exists);
            !ok.ok())
            return ok;
#endif
        const QString folder = targetInfo.absolutePath();
        if (!swept_.contains(folder)) {
            removeLeftTemporariesIn(targetInfo.absoluteDir());
            swept_.append(folder);
        }
        if (const Status started = startRecord(); !started.ok())
            return started;
        written = hiddenPath(targetInfo, QStringLiteral("staged"));
        const CommitStep step{written, QDir::cleanPath(targetInfo.absoluteFilePath()), QString(),
                              false};
        if (const Status noted = record_->noteStep(step); !noted.ok())
            return noted;
        steps_.append(step);
        noteSyncPoint(folder);
    }
#ifdef Q_OS_UNIX
    const FileDescriptor fd(::open(QFile::encodeName(written).constData(),
                                   O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd.get() < 0)
        return fileFailure("create", path, systemErrorText(errno));
    if (exists) // the staged file keeps the mode of the file it replaces
        ::fchmod(fd.get(), mode);
    QFile file;
    if (!file.open(fd.get(), QIODevice::WriteOnly | QIODevice::Unbuffered,
                   QFileDevice::DontCloseHandle))
        return fileFailure("write", path, file.errorString());
    if (const Status done = writeAllBytes(file, bytes); !done.ok())
        return fileFailure("write", path, done.error());
#else
    QFile file(written);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
        return fileFailure("create", path, file.errorString());
    if (const Status done = writeAllBytes(file, bytes); !done.ok())
        return fileFailure("write", path, done.error());
#ifdef Q_OS_WIN
    // On disk before any target is replaced; a full disk may show only here.
    if (::_commit(file.handle()) != 0)
        return fileFailure("write", path, systemErrorText(errno));
#endif
#endif
    return Status::success();
}

Status StagedFiles::commit() {
    // The old files aside first: once a target is replaced, its backup is what can undo it.
    for (CommitStep& step : steps_) {
        if (step.folder || !QFileInfo::exists(step.to))
            continue;
        step.backup = hiddenPath(QFileInfo(step.to), QStringLiteral("backup"));
        Status kept = record_->noteBackup(step.to, step.backup);
        if (kept.ok())
            kept = makeBackup(step.to, step.backup);
        if (!kept.ok()) {
            discard();
            return kept;
        }
    }
#ifdef Q_OS_LINUX
    // A full disk may show only here; then no target has changed yet.
    for (const QString& point : std::as_const(syncPoints_)) {
        const FileDescriptor fd(::open(QFile::encodeName(point).constData(), O_RDONLY | O_CLOEXEC));
        if (fd.get() < 0 || ::syncfs(fd.get()) != 0) {
            const Status failed = fileFailure("write", point, systemErrorText(errno));
            discard();
            return failed;
        }
    }
#elif defined(Q_OS_UNIX)
    ::sync();
#endif
    if (steps_.isEmpty()) {
        discard();
        return Status::success();
    }
    if (const Status sealed = record_->seal(); !sealed.ok()) {
        discard();
        return sealed;
    }
    bool undone = true;
    if (const Status moved = moveCommitSteps(steps_, false, record_->path(), undone); !moved.ok()) {
        // Only something changing the folders meanwhile gets here.
        if (undone)
            removeBackups(steps_);
        else
            record_->keepForRecovery(); // the next program puts the rest back
        steps_.clear();
        discard();
        return moved;
    }
#ifdef Q_OS_LINUX
    // The moves last once the folders are on disk; the data they name is there already.
    for (const QString& point : std::as_const(syncPoints_)) {
        const FileDescriptor fd(
            ::open(QFile::encodeName(point).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (fd.get() >= 0)
            ::syncfs(fd.get());
    }
#elif defined(Q_OS_UNIX)
    ::sync();
#endif
    removeBackups(steps_);
    steps_.clear();
    discard();
    return Status::success();
}

void StagedFiles::discard() {
    removeStaged(steps_);
    removeBackups(steps_);
    steps_.clear();
    record_.reset();
    swept_.clear();
    syncPoints_.clear();
    devices_.clear();
}

} // namespace velmarix
