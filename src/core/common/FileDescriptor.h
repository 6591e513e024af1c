#pragma once

#include <QtGlobal>

#ifndef _WIN32

#include <unistd.h>

#include <utility>

namespace velmarix {

// An open file descriptor, closed when the object goes (unless released to a new owner).
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

} // namespace velmarix

#endif
