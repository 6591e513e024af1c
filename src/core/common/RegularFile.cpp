#include "common/RegularFile.h"

#include "common/FileFailure.h"

#include <QFileInfo>

#ifndef _WIN32
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace velmarix {

namespace {

Status notRegular(const QString& path) {
    return fileFailure("read", path, QStringLiteral("it is not a regular file"));
}

} // namespace

Status openRegularFile(QFile& file, const QString& path) {
#ifndef _WIN32
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer. The type is
    // checked on the opened descriptor, so the name cannot be swapped in between.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return fileFailure("open", path, systemErrorText(errno));
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return notRegular(path);
    }
    // Regular files never block; reads go back to the ordinary mode.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return fileFailure("open", path, file.errorString());
    }
    return Status::success();
#else
    if (!QFileInfo(path).isFile())
        return notRegular(path);
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly))
        return fileFailure("open", path, file.errorString());
    return Status::success();
#endif
}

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
