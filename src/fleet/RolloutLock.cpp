#include "RolloutLock.h"

#include "common/Paths.h"

#include <QDir>

namespace velmarix::fleet {

Result<std::unique_ptr<QLockFile>> takeRolloutLock(const QString& dirData) {
    auto lock = std::make_unique<QLockFile>(joinPath(dirData, QStringLiteral("rollout.lock")));
    lock->setStaleLockTime(0); // however long a rollout runs; a lock whose process is gone is
                               // stale all the same
    if (lock->tryLock(0))
        return lock;
    if (lock->error() != QLockFile::LockFailedError)
        return Status::failure(QStringLiteral("Cannot make the lock file %1; nothing was sent.")
                                   .arg(QDir::toNativeSeparators(lock->fileName())));
    qint64 pid = 0;
    QString host;
    QString program;
    lock->getLockInfo(&pid, &host, &program);
    return Status::failure(QStringLiteral("Another rollout (process %1) is updating these "
                                          "configurations' converters; nothing was sent.")
                               .arg(pid));
}

} // namespace velmarix::fleet
