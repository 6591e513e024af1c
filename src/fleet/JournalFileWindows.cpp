/*
 * Holds the journal open through one Windows handle, with an exclusive lock on a single byte that
 * every writer agrees on. openLocked refuses links and folders, opens or makes the file and waits
 * for that byte; closing the handle in the destructor frees it. Reads pass their own offset, while
 * appends first move to the end of the file.
 */
#include "fleet/JournalFile.h"

#include "common/FileFailure.h"

#include <QDir>

#include <windows.h>

namespace velmarix::fleet {

namespace {

HANDLE handleOf(qintptr handle) {
    return reinterpret_cast<HANDLE>(handle);
}

// To be called straight after the call that failed: a later Windows call may replace the thread's
// error code.
QString lastErrorText() {
    return QStringLiteral("Windows error %1").arg(GetLastError());
}

} // namespace

JournalFile::~JournalFile() {
    CloseHandle(handleOf(handle_)); // the lock goes with the handle
}

Result<std::unique_ptr<JournalFile>> JournalFile::openLocked(const QString& path) {
    const QString native = QDir::toNativeSeparators(path);
    const auto* wide = reinterpret_cast<const wchar_t*>(native.utf16());
    // INVALID_FILE_ATTRIBUTES includes the missing file, which OPEN_ALWAYS makes below.
    const DWORD attributes = GetFileAttributesW(wide);
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
            return fileFailure("write", path, QStringLiteral("it is a link"));
        if (attributes & FILE_ATTRIBUTE_DIRECTORY)
            return fileFailure("write", path, QStringLiteral("it is a folder"));
    }
    // Readers may read it meanwhile; writers wait for the lock below.
    const HANDLE file =
        CreateFileW(wide, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return fileFailure("write", path, lastErrorText());
    // Owns the handle from here on, so the failures below close it.
    std::unique_ptr<JournalFile> held(new JournalFile(path, reinterpret_cast<qintptr>(file)));
    if (GetFileType(file) != FILE_TYPE_DISK)
        return fileFailure("write", path, QStringLiteral("it is not a regular file"));
    // The locked byte lies far past the data, so readers are never stopped by it.
    OVERLAPPED beyond{};
    // Together the halves give offset 0x7FFFFFFFFFFFFFFE, one below the largest signed 64-bit
    // value. Windows lets a range past the file's end be locked. Each writer must use this same
    // offset, or they would not exclude one another.
    beyond.Offset = 0xFFFFFFFEu;
    beyond.OffsetHigh = 0x7FFFFFFFu;
    // Without LOCKFILE_FAIL_IMMEDIATELY the call waits until the other writer lets go.
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &beyond))
        return fileFailure("lock", path, lastErrorText());
    return held;
}

Result<qint64> JournalFile::size() const {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handleOf(handle_), &size))
        return fileFailure("read", path_, lastErrorText());
    return qint64(size.QuadPart);
}

Result<QByteArray> JournalFile::readAt(qint64 offset, qint64 count) const {
    QByteArray bytes(count, Qt::Uninitialized);
    OVERLAPPED at{};
    // The 64-bit offset goes in as two halves: 0x100000010 becomes OffsetHigh 1 and Offset 0x10.
    at.Offset = DWORD(quint64(offset) & 0xFFFFFFFFu);
    at.OffsetHigh = DWORD(quint64(offset) >> 32);
    DWORD read = 0;
    // Reading at the file's end with an explicit offset fails with ERROR_HANDLE_EOF. That is no
    // error here: `read` stays 0 and the result is empty.
    if (!ReadFile(handleOf(handle_), bytes.data(), DWORD(count), &read, &at) &&
        GetLastError() != ERROR_HANDLE_EOF)
        return fileFailure("read", path_, lastErrorText());
    bytes.truncate(qsizetype(read));
    return bytes;
}

Status JournalFile::appendDurably(const QByteArray& bytes) {
    DWORD written = 0;
    // The move to the end is needed each time, since ReadFile on this handle also moves the file
    // position.
    if (SetFilePointer(handleOf(handle_), 0, nullptr, FILE_END) == INVALID_SET_FILE_POINTER ||
        !WriteFile(handleOf(handle_), bytes.constData(), DWORD(bytes.size()), &written, nullptr) ||
        written != DWORD(bytes.size()))
        return fileFailure("write", path_, lastErrorText());
    // WriteFile may leave the bytes in the system's cache; this waits until they are on the disk.
    if (!FlushFileBuffers(handleOf(handle_)))
        return fileFailure("write", path_, lastErrorText());
    return Status::success();
}

} // namespace velmarix::fleet
