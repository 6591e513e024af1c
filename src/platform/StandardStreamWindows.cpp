// Standard output and standard error on Windows: a console is given UTF-16 (WriteConsoleW), so
// it shows every letter whatever its code page; a pipe or a file gets the UTF-8 bytes in binary
// mode, LF as LF.

#include "StandardStream.h"

#include "common/FileFailure.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace velmarix::platform {

namespace {

// -2 is the C runtime's "no stream here" of a window-subsystem program.
bool hasStream(int fd) {
    if (fd < 0)
        return false;
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    return handle != INVALID_HANDLE_VALUE && handle != nullptr &&
           handle != reinterpret_cast<HANDLE>(-2);
}

// The console behind `fd`, or nothing when it is a pipe, a file, a device or no stream at all
// (a program of the window subsystem started without one).
HANDLE consoleOf(int fd) {
    if (!hasStream(fd))
        return nullptr;
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    DWORD mode = 0;
    return GetConsoleMode(handle, &mode) ? handle : nullptr;
}

// WriteConsoleW takes a bounded amount at once; a piece never ends inside a surrogate pair.
constexpr qsizetype kConsolePiece = 8192;

} // namespace

void prepareStandardStream(int fd) {
    if (hasStream(fd) && !consoleOf(fd))
        ::_setmode(fd, _O_BINARY);
}

bool isTerminal(int fd) {
    return consoleOf(fd) != nullptr;
}

qint64 StandardStreamDevice::writeText(const char* data, qint64 size) {
    // Asked at each write: a program of the window subsystem may attach to a console later.
    const HANDLE console = consoleOf(fd_);
    if (!console)
        return writeBytes(data, size);
    const QString text = decoder_.decode(QByteArrayView(data, size));
    const auto* rest = reinterpret_cast<const wchar_t*>(text.utf16());
    qsizetype left = text.size();
    while (left > 0) {
        qsizetype piece = std::min(left, kConsolePiece);
        if (piece < left && QChar::isHighSurrogate(rest[piece - 1]))
            --piece;
        DWORD written = 0;
        if (!WriteConsoleW(console, rest, static_cast<DWORD>(piece), &written, nullptr) ||
            written == 0)
            return failed(qt_error_string(static_cast<int>(GetLastError())));
        rest += written;
        left -= written;
    }
    return size;
}

qint64 StandardStreamDevice::writeBytes(const char* data, qint64 size) {
    qint64 done = 0;
    while (done < size) {
        const unsigned piece = static_cast<unsigned>(std::min<qint64>(size - done, 1 << 20));
        const int n = ::_write(fd_, data + done, piece);
        if (n <= 0)
            return failed(systemErrorText(n < 0 ? errno : EIO)); // errno read at once
        done += n;
    }
    return size;
}

} // namespace velmarix::platform
