#include "common/AtomicFile.h"

#include <QDir>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <unistd.h>
#endif

namespace velmarix {

namespace {

// Data reaches the disk only at fsync on most file systems; a full disk may show only there.
// File systems that cannot sync (EINVAL, EROFS on special mounts) have nothing more to report.
bool syncToDisk(QSaveFile& file, QString& error) {
#ifdef Q_OS_UNIX
    if (::fsync(file.handle()) == 0 || errno == EINVAL || errno == EROFS)
        return true;
    error = QString::fromLocal8Bit(std::strerror(errno));
    return false;
#else
    Q_UNUSED(file);
    Q_UNUSED(error);
    return true;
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

Status writeFileAtomically(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    const auto failed = [&](const char* what, const QString& reason) {
        return Status::failure(
            QStringLiteral("Cannot %1 \"%2\": %3")
                .arg(QLatin1String(what), QDir::toNativeSeparators(path), reason));
    };
    // Unbuffered: each write reaches the system at once, so a refusal carries its own reason.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return failed("create", file.errorString());
    // Any return before commit() leaves the old file untouched: QSaveFile's destructor removes
    // the temporary file.
    if (const Status written = writeAllBytes(file, bytes); !written.ok())
        return failed("write", written.error());
    if (QString error; !syncToDisk(file, error))
        return failed("write", error);
    if (!file.commit())
        return failed("write", file.errorString());
    return Status::success();
}

} // namespace velmarix
