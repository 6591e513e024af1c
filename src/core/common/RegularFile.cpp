// Reading a regular file with a size bound, the same on every system; each twin
// (RegularFilePosix.cpp, RegularFileWindows.cpp) opens it in its system's own terms.

#include "common/RegularFile.h"

#include "common/FileFailure.h"
#include "common/RegularFileSystem.h"

namespace velmarix {

namespace regularfile {

Status notRegular(const QString& path) {
    return fileFailure("read", path, QStringLiteral("it is not a regular file"));
}

} // namespace regularfile

Status readRegularFile(const QString& path, qint64 maxBytes, QByteArray& bytes) {
    QFile file;
    if (const Status opened = openRegularFile(file, path); !opened.ok())
        return opened;
    const auto tooLarge = [&] {
        return fileFailure("read", path,
                           QStringLiteral("it is larger than %1 bytes").arg(maxBytes));
    };
    if (file.size() > maxBytes)
        return tooLarge();
    // The size may change while reading; never take more than the bound.
    bytes = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return fileFailure("read", path, file.errorString());
    if (bytes.size() > maxBytes) {
        bytes.clear();
        return tooLarge();
    }
    return Status::success();
}

} // namespace velmarix
