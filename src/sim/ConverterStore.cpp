#include "ConverterStore.h"

#include "common/AtomicFile.h"
#include "common/BuildSettings.h"
#include "common/FileDescriptor.h"
#include "common/Paths.h"
#include "common/RegularFile.h"
#include "image/DeviceImage.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace velmarix::sim {

namespace {

using tftp::Refusal;

const QString kImageName = QString::fromLatin1(build::Device_Image_File);
const QString kFirmwareName = QString::fromLatin1(build::Updater_Sim_File);
// A little more than an image, so a longer one is received and refused with its size.
constexpr qint64 kMaxImageBytes = 64 * 1024;
// An upload of unknown size takes its room from the budget in steps this large.
constexpr qint64 kBudgetStep = 256 * 1024;

bool isOwnFile(const QString& name) {
    return name == kImageName || name == kFirmwareName;
}

Refusal notOwnFile() {
    return {tftp::AccessViolation,
            QStringLiteral("this device keeps only bank.bin and sim40853.sim")};
}

// Whether the device may put a file at `path`: nothing there yet, or a regular file (never a
// link, which would lead out of the folder, nor a device or a FIFO).
bool mayReplace(const QString& path) {
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return errno == ENOENT;
    return S_ISREG(status.st_mode);
}

// Why the device may not put `name` into `folder` now: the folder must be its own (no link),
// the file nothing yet or a regular file.
std::optional<Refusal> notReplaceableHere(const QString& folder, const QString& name) {
    if (checkConverterFolder(folder).ok() && mayReplace(joinPath(folder, name)))
        return std::nullopt;
    return Refusal{tftp::AccessViolation,
                   QStringLiteral("%1 is not a regular file here").arg(name)};
}

class OwnFileSource : public tftp::FileSource {
public:
    OwnFileSource(int fd, qint64 size) : fd_(fd), size_(size) {}
    qint64 size() const override { return size_; }

    std::variant<QByteArray, Refusal> read(qint64 offset, int length) override {
        const qint64 wanted = std::clamp<qint64>(size_ - offset, 0, length);
        QByteArray bytes(wanted, Qt::Uninitialized);
        qint64 got = 0;
        while (got < wanted) {
            const ssize_t n = ::pread(fd_.get(), bytes.data() + got,
                                      static_cast<size_t>(wanted - got), offset + got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return Refusal{tftp::NotDefined,
                               QStringLiteral("the file changed while it was read")};
            got += n;
        }
        return bytes;
    }

private:
    FileDescriptor fd_;
    qint64 size_;
};

class OwnFileSink : public tftp::FileSink {
public:
    OwnFileSink(QString folder, QString name, qint64 limit, qint64 reserved,
                std::shared_ptr<UploadBudget> budget)
        : folder_(std::move(folder)), name_(std::move(name)), limit_(limit), reserved_(reserved),
          budget_(std::move(budget)) {}
    ~OwnFileSink() override { budget_->giveBack(reserved_); }

    std::optional<Refusal> append(const char* bytes, qsizetype size) override {
        const qint64 needed = received_.size() + size;
        if (needed > limit_)
            return Refusal{tftp::DiskFull, QStringLiteral("the file is too large")};
        if (needed > reserved_) {
            const qint64 more =
                std::min(std::max(needed - reserved_, kBudgetStep), limit_ - reserved_);
            if (!budget_->take(more))
                return Refusal{tftp::DiskFull,
                               QStringLiteral("the simulator holds too many uploads at once")};
            reserved_ += more;
        }
        received_.append(bytes, size);
        return std::nullopt;
    }

    std::optional<Refusal> finish() override {
        if (name_ == kImageName) {
            if (const Status image = checkImageBytes(received_); !image.ok())
                return Refusal{tftp::NotDefined,
                               QStringLiteral("image refused: %1").arg(image.error())};
        }
        // Checked again just before: the folder may have changed during the transfer.
        if (std::optional<Refusal> refusal = notReplaceableHere(folder_, name_))
            return refusal;
        if (const Status stored = writeFileAtomically(joinPath(folder_, name_), received_);
            !stored.ok())
            return Refusal{tftp::DiskFull, QStringLiteral("cannot store: %1").arg(stored.error())};
        return std::nullopt;
    }

private:
    QString folder_;
    QString name_;
    qint64 limit_;
    qint64 reserved_;
    std::shared_ptr<UploadBudget> budget_;
    QByteArray received_;
};

} // namespace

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

std::variant<std::unique_ptr<tftp::FileSource>, Refusal>
ConverterStore::openForReading(const QString& name) {
    if (!isOwnFile(name))
        return notOwnFile();
    const Refusal notFound{tftp::FileNotFound, QStringLiteral("file not found")};
    // Neither the folder nor the file may be a link.
    const FileDescriptor folder(::open(QFile::encodeName(folder_).constData(),
                                       O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.get() < 0)
        return notFound;
    FileDescriptor file(::openat(folder.get(), QFile::encodeName(name).constData(),
                                 O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat status {};
    if (file.get() < 0 || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_size > MaxFirmwareFileBytes)
        return notFound;
    return std::make_unique<OwnFileSource>(file.release(), status.st_size);
}

std::variant<std::unique_ptr<tftp::FileSink>, Refusal>
ConverterStore::openForWriting(const QString& name, std::optional<qint64> announcedSize) {
    if (refusesUploads_)
        return Refusal{tftp::AccessViolation, QStringLiteral("this converter takes no uploads")};
    if (!isOwnFile(name))
        return notOwnFile();
    if (std::optional<Refusal> refusal = notReplaceableHere(folder_, name))
        return *refusal;
    const qint64 limit = name == kImageName ? kMaxImageBytes : MaxFirmwareFileBytes;
    if (announcedSize && *announcedSize > limit)
        return Refusal{tftp::DiskFull, QStringLiteral("the file is too large")};
    const qint64 reserved = announcedSize.value_or(0);
    if (!budget_->take(reserved))
        return Refusal{tftp::NotDefined, QStringLiteral("busy, try again later")};
    return std::make_unique<OwnFileSink>(folder_, name, limit, reserved, budget_);
}

} // namespace velmarix::sim
