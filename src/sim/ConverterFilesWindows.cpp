// A converter's folder on Windows: links and junctions (reparse points) are never followed, and
// files are read with an open handle that keeps them from being replaced meanwhile.

#include "ConverterFiles.h"

#include "ConverterFilesSystem.h"
#include "common/Paths.h"

#include <QDir>

#include <windows.h>

namespace velmarix::sim {

namespace converterfiles {

namespace {

// HANDLE is a void pointer, so a unique_ptr<void> can own one; it calls this for every value but
// null.
struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

bool isReparsePoint(DWORD attributes) {
    // INVALID_FILE_ATTRIBUTES has all bits set, so without the first test a failed lookup would
    // pass for a reparse point.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

DWORD attributesOf(const QString& path) {
    return GetFileAttributesW(reinterpret_cast<const wchar_t*>(path.utf16()));
}

class HandleFile : public OpenFile {
public:
    explicit HandleFile(Handle file) : file_(std::move(file)) {}
    qint64 readAt(char* into, qint64 length, qint64 offset) override {
        // An OVERLAPPED offset reads at a place without moving a shared file pointer.
        OVERLAPPED at{};
        // The 64-bit offset is split in two halves: 0x100000200 gives Offset 0x200 and OffsetHigh
        // 1.
        at.Offset = static_cast<DWORD>(offset & 0xffffffff);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD n = 0;
        // With an OVERLAPPED given, a read starting at the file's end fails with ERROR_HANDLE_EOF,
        // so the end comes back as -1, which the interface allows as "0 or less".
        if (!ReadFile(file_.get(), into, static_cast<DWORD>(length), &n, &at))
            return -1;
        return n;
    }

private:
    Handle file_;
};

} // namespace

std::optional<OpenedFile> openRegular(const QString& folder, const QString& name) {
    // The folder is looked at separately because the reparse flag below acts only on the last part
    // of the path; CreateFileW would follow a link in the folder's place. The share mode leaves
    // out writing, so nobody else can open the file for writing while this handle is held.
    if (lookAtFolder(folder).kind != FolderKind::Folder)
        return std::nullopt;
    const QString path = QDir::toNativeSeparators(joinPath(folder, name));
    // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself, which is then refused below.
    Handle file(CreateFileW(reinterpret_cast<const wchar_t*>(path.utf16()), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    // CreateFileW reports failure with INVALID_HANDLE_VALUE, not null, so the owner must let go of
    // it or it would be handed to CloseHandle.
    if (file.get() == INVALID_HANDLE_VALUE) {
        file.release();
        return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    LARGE_INTEGER size{};
    // Asked of the open handle, so the answers concern the file that will be read. The disk test
    // turns away devices and pipes, and on each refusal `file` closes the handle.
    if (!GetFileInformationByHandle(file.get(), &info) || isReparsePoint(info.dwFileAttributes) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
        GetFileType(file.get()) != FILE_TYPE_DISK || !GetFileSizeEx(file.get(), &size))
        return std::nullopt;
    return OpenedFile{std::make_unique<HandleFile>(std::move(file)), size.QuadPart};
}

FolderLook lookAtFolder(const QString& folder) {
    const DWORD attributes = attributesOf(QDir::toNativeSeparators(folder));
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return {FolderKind::Unusable, QStringLiteral("it cannot be found")};
    // Tested before the directory attribute, since a junction or a link to a folder carries both
    // and would otherwise count as a plain folder.
    if (isReparsePoint(attributes))
        return {FolderKind::Link, QString()};
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return {FolderKind::Other, QString()};
    return {FolderKind::Folder, QString()};
}

} // namespace converterfiles

bool mayReplace(const QString& path) {
    using converterfiles::attributesOf;
    using converterfiles::isReparsePoint;
    const DWORD attributes = attributesOf(path);
    // Only a missing file counts as free. A missing folder gives ERROR_PATH_NOT_FOUND and so
    // answers no, as does denied access. GetLastError must be read before another system call can
    // change it.
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return GetLastError() == ERROR_FILE_NOT_FOUND;
    return !isReparsePoint(attributes) && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace velmarix::sim
