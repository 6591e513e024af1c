// Standard output and standard error on POSIX: a terminal takes the UTF-8 bytes as they are.

#include "StandardStream.h"

#include "common/FileFailure.h"

#include <cerrno>
#include <unistd.h>

namespace velmarix::platform {

void prepareStandardStream(int) {}

bool isTerminal(int fd) {
    return ::isatty(fd) == 1;
}

qint64 StandardStreamDevice::writeText(const char* data, qint64 size) {
    return writeBytes(data, size);
}

qint64 StandardStreamDevice::writeBytes(const char* data, qint64 size) {
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd_, data + done, static_cast<size_t>(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return failed(systemErrorText(n < 0 ? errno : EIO)); // errno read at once
        done += n;
    }
    return size;
}

} // namespace velmarix::platform
