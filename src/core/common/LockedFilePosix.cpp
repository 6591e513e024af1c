#include "common/LockedFile.h"

#include "common/AtomicFile.h"
#include "common/FileFailure.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmarix {

namespace {

bool writeAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

LockedFile::~LockedFile() {
    ::close(int(handle_)); // the lock goes with the descriptor
}

Result<std::unique_ptr<LockedFile>> LockedFile::create(const QString& path,
                                                       const QByteArray& firstLine) {
    // Made whole under a temporary name (one a later writer removes once this process is gone),
    // then renamed.
    const QString temporary = writerOwnPath(path, u"tmp");
    const QByteArray name = QFile::encodeName(temporary);
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return fileFailure("create", path, systemErrorText(errno));
    std::unique_ptr<LockedFile> file(new LockedFile(path, fd));
    if (::flock(fd, LOCK_EX) != 0 || !writeAll(fd, firstLine) ||
        ::rename(name.constData(), QFile::encodeName(path).constData()) != 0) {
        const int error = errno;
        ::unlink(name.constData());
        return fileFailure("create", path, systemErrorText(error));
    }
    return file;
}

std::unique_ptr<LockedFile> LockedFile::take(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return nullptr;
    std::unique_ptr<LockedFile> file(new LockedFile(path, fd));
    struct stat held {};
    struct stat named {};
    if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode) || ::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return nullptr;
    // Another program that took it first may have removed it since.
    if (::stat(name.constData(), &named) != 0 || named.st_ino != held.st_ino ||
        named.st_dev != held.st_dev)
        return nullptr;
    return file;
}

Status LockedFile::append(const QByteArray& bytes) {
    if (!writeAll(int(handle_), bytes))
        return fileFailure("write", path_, systemErrorText(errno));
    return Status::success();
}

Status LockedFile::sync() {
    if (::fsync(int(handle_)) != 0 && errno != EINVAL && errno != EROFS)
        return fileFailure("write", path_, systemErrorText(errno));
    // The name lasts once its folder is on disk.
    const int folder = ::open(QFile::encodeName(QFileInfo(path_).absolutePath()).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return Status::success();
}

void LockedFile::remove() {
    ::unlink(QFile::encodeName(path_).constData());
}

} // namespace velmarix
