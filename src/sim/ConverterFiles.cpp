#include "ConverterFiles.h"

#include "ConverterStore.h"
#include "common/FileDescriptor.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmarix::sim {

namespace {

class OwnFileSource : public tftp::FileSource {
public:
    OwnFileSource(int fd, qint64 size) : fd_(fd), size_(size) {}
    qint64 size() const override { return size_; }

    std::variant<QByteArray, tftp::Refusal> read(qint64 offset, int length) override {
        const qint64 wanted = std::clamp<qint64>(size_ - offset, 0, length);
        QByteArray bytes(wanted, Qt::Uninitialized);
        qint64 got = 0;
        while (got < wanted) {
            const ssize_t n = ::pread(fd_.get(), bytes.data() + got,
                                      static_cast<size_t>(wanted - got), offset + got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return tftp::Refusal{tftp::NotDefined,
                                     QStringLiteral("the file changed while it was read")};
            got += n;
        }
        return bytes;
    }

private:
    FileDescriptor fd_;
    qint64 size_;
};

} // namespace

bool mayReplace(const QString& path) {
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return errno == ENOENT;
    return S_ISREG(status.st_mode);
}

std::unique_ptr<tftp::FileSource> openOwnFile(const QString& folder, const QString& name,
                                              qint64 maxBytes) {
    // Neither the folder nor the file may be a link.
    const FileDescriptor opened(::open(QFile::encodeName(folder).constData(),
                                       O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (opened.get() < 0)
        return nullptr;
    FileDescriptor file(::openat(opened.get(), QFile::encodeName(name).constData(),
                                 O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat status {};
    if (file.get() < 0 || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_size > maxBytes)
        return nullptr;
    return std::make_unique<OwnFileSource>(file.release(), status.st_size);
}

Status checkConverterFolder(const QString& folder) {
    struct stat status {};
    if (::lstat(QFile::encodeName(folder).constData(), &status) != 0)
        return Status::failure(QStringLiteral("The converter's folder %1 cannot be used: %2")
                                   .arg(folder, QString::fromLocal8Bit(std::strerror(errno))));
    if (S_ISLNK(status.st_mode))
        return Status::failure(
            QStringLiteral("The converter's folder %1 is a symbolic link; the simulator keeps "
                           "its files only in folders of its own.")
                .arg(folder));
    if (!S_ISDIR(status.st_mode))
        return Status::failure(QStringLiteral("%1 is not a folder.").arg(folder));
    return Status::success();
}

} // namespace velmarix::sim
