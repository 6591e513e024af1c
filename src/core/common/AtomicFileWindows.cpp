// The atomic writer on Windows: QSaveFile names and removes its own temporary files, links are
// resolved through QFileInfo, and each staged file is flushed (_commit) as it is written, so a
// commit has no file system to sync.

#include "common/AtomicFile.h"
#include "common/AtomicFileSystem.h"
#include "common/FileFailure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <io.h>

namespace velmarix::atomicfile {

Result<QString> replaceableTarget(const QString& path) {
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
}

std::optional<Status> replaceOwnWay(const QString&, const QString&, const QByteArray&) {
    return std::nullopt;
}

Status syncSaved(QFileDevice&, const QString&) {
    return Status::success();
}

Result<Replaced> replacedFile(const QString&, const QString&) {
    return Replaced{};
}

Status writeNewFile(const QString& written, const Replaced&, const QString& shown,
                    const QByteArray& bytes) {
    QFile file(written);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
        return fileFailure("create", shown, file.errorString());
    if (const Status done = writeAllBytes(file, bytes); !done.ok())
        return fileFailure("write", shown, done.error());
    // On disk before any target is replaced; a full disk may show only here.
    if (::_commit(file.handle()) != 0)
        return fileFailure("write", shown, systemErrorText(errno));
    return Status::success();
}

Status makeNewFolder(const QString& made, const QString& shown) {
    if (QFileInfo::exists(made) || !QDir().mkdir(made))
        return fileFailure("create", shown, QStringLiteral("the folder cannot be made"));
    return Status::success();
}

std::optional<quint64> fileSystemOf(const QString&) {
    return std::nullopt;
}

Status syncData(const QStringList&) {
    return Status::success();
}

void syncNames(const QStringList&) {}

} // namespace velmarix::atomicfile
