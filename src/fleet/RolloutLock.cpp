#include "fleet/RolloutLock.h"

#include "common/Paths.h"
#include "localisation/LangStrings.h"
#include "localisation/TextIds.h"

#include <QDir>
#include <QFileInfo>

namespace velmarix::fleet {

Result<std::unique_ptr<QLockFile>> takeRolloutLock(const QString& dirData,
                                                   const LangStrings& texts) {
    const QString path = joinPath(dirData, QStringLiteral("rollout.lock"));
    // QLockFile reads a lock it finds: a FIFO there would hold the rollout forever, a folder or
    // a link would pass for another rollout's lock, and a lock is a few short lines.
    constexpr qint64 kLargestLock = 4096;
    if (const QFileInfo found(path);
        found.isSymLink() || (found.exists() && !found.isFile()) || found.size() > kLargestLock)
        return Status::failure(
            texts.text(text::RolloutLockNotALock).arg(QDir::toNativeSeparators(path)));
    auto lock = std::make_unique<QLockFile>(path);
    lock->setStaleLockTime(0); // however long a rollout runs; a lock whose process is gone is
                               // stale all the same
    if (lock->tryLock(0))
        return lock;
    if (lock->error() != QLockFile::LockFailedError)
        return Status::failure(
            texts.text(text::RolloutLockCannotMake).arg(QDir::toNativeSeparators(path)));
    qint64 pid = 0;
    QString host;
    QString program;
    if (!lock->getLockInfo(&pid, &host, &program) || pid <= 0)
        return Status::failure(texts.text(text::RolloutLockHeldUnknown));
    return Status::failure(texts.text(text::RolloutLockHeld).arg(pid));
}

} // namespace velmarix::fleet
