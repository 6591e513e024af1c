// A converter's folder on Windows: links and junctions (reparse points) are never followed, and
// files are read with an open handle that keeps them from being replaced meanwhile.

#include "ConverterFiles.h"

#include "ConverterStore.h"
#include "common/Paths.h"

#include <QDir>

#include <windows.h>

#include <algorithm>

namespace velmarix::sim {

namespace {

struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

bool isReparsePoint(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

DWORD attributesOf(const QString& path) {
    return GetFileAttributesW(reinterpret_cast<const wchar_t*>(path.utf16()));
}

class OwnFileSource : public tftp::FileSource {
public:
    OwnFileSource(Handle file, qint64 size) : file_(std::move(file)), size_(size) {}
    qint64 size() const override { return size_; }

    std::variant<QByteArray, tftp::Refusal> read(qint64 offset, int length) override {
        const qint64 wanted = std::clamp<qint64>(size_ - offset, 0, length);
        QByteArray bytes(wanted, Qt::Uninitialized);
        qint64 got = 0;
        while (got < wanted) {
            // An OVERLAPPED offset reads at a place without moving a shared file pointer.
            OVERLAPPED at{};
            at.Offset = static_cast<DWORD>((offset + got) & 0xffffffff);
            at.OffsetHigh = static_cast<DWORD>((offset + got) >> 32);
            DWORD n = 0;
            if (!ReadFile(file_.get(), bytes.data() + got, static_cast<DWORD>(wanted - got), &n,
                          &at) ||
                n == 0)
                return tftp::Refusal{tftp::NotDefined,
                                     QStringLiteral("the file changed while it was read")};
            got += n;
        }
        return bytes;
    }

private:
    Handle file_;
    qint64 size_;
};

} // namespace

bool mayReplace(const QString& path) {
    const DWORD attributes = attributesOf(path);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return GetLastError() == ERROR_FILE_NOT_FOUND;
    return !isReparsePoint(attributes) && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::unique_ptr<tftp::FileSource> openOwnFile(const QString& folder, const QString& name,
                                              qint64 maxBytes) {
    if (!checkConverterFolder(folder).ok())
        return nullptr;
    const QString path = QDir::toNativeSeparators(joinPath(folder, name));
    // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself, which is then refused below.
    Handle file(CreateFileW(reinterpret_cast<const wchar_t*>(path.utf16()), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) {
        file.release();
        return nullptr;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    LARGE_INTEGER size{};
    if (!GetFileInformationByHandle(file.get(), &info) || isReparsePoint(info.dwFileAttributes) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
        GetFileType(file.get()) != FILE_TYPE_DISK || !GetFileSizeEx(file.get(), &size) ||
        size.QuadPart > maxBytes)
        return nullptr;
    return std::make_unique<OwnFileSource>(std::move(file), size.QuadPart);
}

Status checkConverterFolder(const QString& folder) {
    const DWORD attributes = attributesOf(QDir::toNativeSeparators(folder));
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return Status::failure(
            QStringLiteral("The converter's folder %1 cannot be used: it cannot be found")
                .arg(folder));
    if (isReparsePoint(attributes))
        return Status::failure(
            QStringLiteral("The converter's folder %1 is a symbolic link; the simulator keeps "
                           "its files only in folders of its own.")
                .arg(folder));
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return Status::failure(QStringLiteral("%1 is not a folder.").arg(folder));
    return Status::success();
}

} // namespace velmarix::sim
