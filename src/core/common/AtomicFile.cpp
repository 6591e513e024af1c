#include "common/AtomicFile.h"

#include <QDir>
#include <QSaveFile>

namespace velmarix {

Status writeFileAtomically(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    const auto failed = [&](const char* what) {
        return Status::failure(
            QStringLiteral("Cannot %1 \"%2\": %3")
                .arg(QLatin1String(what), QDir::toNativeSeparators(path), file.errorString()));
    };
    if (!file.open(QIODevice::WriteOnly))
        return failed("create");
    if (file.write(bytes) != bytes.size()) {
        const Status status = failed("write");
        file.cancelWriting();
        return status;
    }
    if (!file.commit())
        return failed("write");
    return Status::success();
}

} // namespace velmarix
