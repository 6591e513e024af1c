// The atomic writer's rules, the same on every system; what a system does its own way is in its
// twin (AtomicFileSystem.h).

#include "common/AtomicFile.h"

#include "common/AtomicFileSystem.h"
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
#include <optional>

namespace velmarix {

namespace atomicfile {

namespace {

// `.NAME` beside `target`. A name near the file system's limit would outgrow it with the
// suffix; it goes by a digest.
QString hiddenName(const QFileInfo& target) {
    QString name = target.fileName();
    if (QFile::encodeName(name).size() > 200)
        name = QString::fromLatin1(
            QCryptographicHash::hash(QFile::encodeName(name), QCryptographicHash::Sha1).toHex());
    return QLatin1Char('.') + name;
}

// A hidden name beside `target`: `.NAME.KIND-PID-RANDOM`.
QString hiddenPath(const QFileInfo& target, QStringView kind) {
    return writerOwnPath(target.absoluteDir().filePath(hiddenName(target)), kind);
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

} // namespace

QString temporaryPath(const QFileInfo& target) {
    return hiddenPath(target, u"tmp");
}

Status notRegular(const QString& path) {
    return fileFailure("write", path, QStringLiteral("it is not a regular file"));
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

} // namespace atomicfile

using atomicfile::hiddenPath;
using atomicfile::removeLeftTemporariesIn;
using atomicfile::replaceableTarget;

namespace {

// `path` made absolute as it is written: a name's trailing blank stays (Windows' own full path
// would drop it).
QString fullPath(const QString& path) {
    return QDir::cleanPath(QDir::current().absoluteFilePath(path));
}

Status replaceThroughSaveFile(const QString& path, const QString& shown, const QByteArray& bytes) {
    QSaveFile file(path);
    // Unbuffered: each write reaches the system at once, so a refusal carries its own reason.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fileFailure("create", shown, file.errorString());
    // Any return before commit() leaves the old file untouched: QSaveFile's destructor removes
    // the temporary file.
    if (const Status written = writeAllBytes(file, bytes); !written.ok())
        return fileFailure("write", shown, written.error());
    if (const Status synced = atomicfile::syncSaved(file, shown); !synced.ok())
        return synced;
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
    if (std::optional<Status> replaced = atomicfile::replaceOwnWay(target.value(), path, bytes))
        return *replaced;
    return replaceThroughSaveFile(target.value(), path, bytes);
}

void removeLeftTemporaries(const QString& folder) {
    removeLeftTemporariesIn(QDir(folder));
}

bool isWriterOwnName(const QString& fileName) {
    return isCommitRecordName(fileName) || atomicfile::ownNameParts(fileName).has_value();
}

QString writerOwnPath(const QString& path, QStringView kind) {
    return path + QStringLiteral(".%1-%2-%3")
                      .arg(kind)
                      .arg(QCoreApplication::applicationPid())
                      .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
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

void StagedFiles::noteSyncPoint(const QString& folder) {
    // One sync per file system at commit instead of one per file, through a folder that is
    // there before the moves and after them.
    const std::optional<quint64> device = atomicfile::fileSystemOf(folder);
    if (device && !devices_.contains(*device)) {
        devices_.append(*device);
        syncPoints_.append(folder);
    }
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
        made = hiddenPath(QFileInfo(clean), u"staged");
        const CommitStep step{made, clean, QString(), true};
        if (const Status noted = record_->noteStep(step); !noted.ok())
            return noted;
        steps_.append(step);
        noteSyncPoint(QFileInfo(clean).absolutePath());
    }
    return atomicfile::makeNewFolder(made, path);
}

Status StagedFiles::stage(const QString& path, const QByteArray& bytes) {
    // Inside a folder made here nothing shows before the folder does: the file takes its own
    // name at once.
    QString written = insideStagedFolder(path);
    const bool direct = !written.isEmpty();
    atomicfile::Replaced replaced;
    if (!direct) {
        const Result<QString> target = replaceableTarget(path);
        if (!target.ok())
            return target.status();
        const QFileInfo targetInfo(target.value());
        const Result<atomicfile::Replaced> found = atomicfile::replacedFile(target.value(), path);
        if (!found.ok())
            return found.status();
        replaced = found.value();
        const QString folder = targetInfo.absolutePath();
        if (!swept_.contains(folder)) {
            removeLeftTemporariesIn(targetInfo.absoluteDir());
            swept_.append(folder);
        }
        if (const Status started = startRecord(); !started.ok())
            return started;
        written = hiddenPath(targetInfo, u"staged");
        const CommitStep step{written, QDir::cleanPath(targetInfo.absoluteFilePath()), QString(),
                              false};
        if (const Status noted = record_->noteStep(step); !noted.ok())
            return noted;
        steps_.append(step);
        noteSyncPoint(folder);
    }
    return atomicfile::writeNewFile(written, replaced, path, bytes);
}

Status StagedFiles::commit() {
    // The old files aside first: once a target is replaced, its backup is what can undo it.
    for (CommitStep& step : steps_) {
        if (step.folder || !QFileInfo::exists(step.to))
            continue;
        step.backup = hiddenPath(QFileInfo(step.to), u"backup");
        Status kept = record_->noteBackup(step.to, step.backup);
        if (kept.ok())
            kept = makeBackup(step.to, step.backup);
        if (!kept.ok()) {
            discard();
            return kept;
        }
    }
    // A full disk may show only here; then no target has changed yet.
    if (const Status synced = atomicfile::syncData(syncPoints_); !synced.ok()) {
        discard();
        return synced;
    }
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
    // The moves last once the folders are on disk; the data they name is there already.
    atomicfile::syncNames(syncPoints_);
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
