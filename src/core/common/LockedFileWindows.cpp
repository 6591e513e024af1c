#include "common/LockedFile.h"

#include "common/AtomicFile.h"
#include "common/FileFailure.h"

#include <QDir>

#include <cerrno>
#include <windows.h>

namespace velmarix {

namespace {

const wchar_t* wide(const QString& path) {
    return reinterpret_cast<const wchar_t*>(path.utf16());
}

HANDLE handleOf(qintptr handle) {
    return reinterpret_cast<HANDLE>(handle);
}

// Others may read, write and rename it meanwhile; only the lock is this program's. The locked
// byte lies far past the data, so readers are never stopped by it.
HANDLE openShared(const QString& path, DWORD disposition) {
    return CreateFileW(wide(QDir::toNativeSeparators(path)), GENERIC_READ | GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool lockFar(HANDLE file, DWORD flags) {
    OVERLAPPED beyond{};
    beyond.Offset = 0xFFFFFFFEu;
    beyond.OffsetHigh = 0x7FFFFFFFu;
    return LockFileEx(file, flags, 0, 1, 0, &beyond) != 0;
}

bool writeAll(HANDLE file, const QByteArray& bytes) {
    DWORD written = 0;
    return WriteFile(file, bytes.constData(), DWORD(bytes.size()), &written, nullptr) &&
           written == DWORD(bytes.size());
}

QString lastErrorText() {
    return QStringLiteral("Windows error %1").arg(GetLastError());
}

} // namespace

LockedFile::~LockedFile() {
    CloseHandle(handleOf(handle_)); // the lock goes with the handle
}

Result<std::unique_ptr<LockedFile>> LockedFile::create(const QString& path,
                                                       const QByteArray& firstLine) {
    // Made whole under a temporary name (one a later writer removes once this process is gone),
    // then renamed.
    const QString temporary = writerOwnPath(path, u"tmp");
    const HANDLE file = openShared(temporary, CREATE_NEW);
    if (file == INVALID_HANDLE_VALUE)
        return fileFailure("create", path, lastErrorText());
    std::unique_ptr<LockedFile> held(new LockedFile(path, reinterpret_cast<qintptr>(file)));
    if (!lockFar(file, LOCKFILE_EXCLUSIVE_LOCK) || !writeAll(file, firstLine) ||
        !MoveFileExW(wide(QDir::toNativeSeparators(temporary)),
                     wide(QDir::toNativeSeparators(path)), MOVEFILE_WRITE_THROUGH)) {
        const QString why = lastErrorText();
        DeleteFileW(wide(QDir::toNativeSeparators(temporary)));
        return fileFailure("create", path, why);
    }
    return held;
}

std::unique_ptr<LockedFile> LockedFile::take(const QString& path) {
    const HANDLE file = openShared(path, OPEN_EXISTING);
    if (file == INVALID_HANDLE_VALUE)
        return nullptr;
    std::unique_ptr<LockedFile> held(new LockedFile(path, reinterpret_cast<qintptr>(file)));
    if (GetFileType(file) != FILE_TYPE_DISK ||
        !lockFar(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY))
        return nullptr;
    return held;
}

Status LockedFile::append(const QByteArray& bytes) {
    if (SetFilePointer(handleOf(handle_), 0, nullptr, FILE_END) == INVALID_SET_FILE_POINTER ||
        !writeAll(handleOf(handle_), bytes))
        return fileFailure("write", path_, lastErrorText());
    return Status::success();
}

Status LockedFile::sync() {
    if (!FlushFileBuffers(handleOf(handle_)))
        return fileFailure("write", path_, lastErrorText());
    return Status::success();
}

void LockedFile::remove() {
    DeleteFileW(wide(QDir::toNativeSeparators(path_)));
}

} // namespace velmarix
