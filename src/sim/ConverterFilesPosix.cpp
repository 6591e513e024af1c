// A converter's folder on POSIX: links are never followed (O_NOFOLLOW, lstat), and files are
// read at an offset (pread).

#include "ConverterFiles.h"

#include "ConverterFilesSystem.h"
#include "common/FileDescriptor.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmarix::sim {

namespace converterfiles {

namespace {

class DescriptorFile : public OpenFile {
public:
    explicit DescriptorFile(int fd) : fd_(fd) {}
    qint64 readAt(char* into, qint64 length, qint64 offset) override {
        for (;;) {
            // pread takes its own offset, so reads do not depend on the descriptor's position. A
            // signal arriving before any byte was read gives EINTR, and the call is simply
            // repeated; other errors go back as -1.
            const ssize_t n = ::pread(fd_.get(), into, static_cast<size_t>(length), offset);
            if (n >= 0 || errno != EINTR)
                return n;
        }
    }

private:
    FileDescriptor fd_;
};

} // namespace

std::optional<OpenedFile> openRegular(const QString& folder, const QString& name) {
    // Neither the folder nor the file may be a link.
    const FileDescriptor opened(::open(QFile::encodeName(folder).constData(),
                                       O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (opened.get() < 0)
        return std::nullopt;
    // Opened relative to the folder's descriptor, so swapping the folder's path for a link after
    // the first open changes nothing. O_NONBLOCK keeps the open from waiting on a FIFO with no
    // writer; the S_ISREG test then turns it away.
    FileDescriptor file(::openat(opened.get(), QFile::encodeName(name).constData(),
                                 O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat status {};
    // fstat asks the open descriptor, not the path, so the kind and size belong to the very file
    // that will be read.
    if (file.get() < 0 || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    // release() passes the descriptor on to the DescriptorFile, which holds it from here on.
    return OpenedFile{std::make_unique<DescriptorFile>(file.release()), status.st_size};
}

FolderLook lookAtFolder(const QString& folder) {
    struct stat status {};
    // lstat describes a link itself; stat would report its target, and the S_ISLNK test could
    // never match.
    if (::lstat(QFile::encodeName(folder).constData(), &status) != 0)
        return {FolderKind::Unusable, QString::fromLocal8Bit(std::strerror(errno))};
    if (S_ISLNK(status.st_mode))
        return {FolderKind::Link, QString()};
    if (!S_ISDIR(status.st_mode))
        return {FolderKind::Other, QString()};
    return {FolderKind::Folder, QString()};
}

} // namespace converterfiles

bool mayReplace(const QString& path) {
    struct stat status {};
    // Only "no such entry" counts as free. Another failure, such as a denied search of the folder,
    // leaves unknown what stands there and answers no.
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return errno == ENOENT;
    return S_ISREG(status.st_mode);
}

} // namespace velmarix::sim
