/*
 * The system-independent half of the device: bytes pass from writeData to the system's writeText,
 * whose errors end in failed.
 */
#include "StandardStream.h"

namespace velmarix::platform {

StandardStreamDevice::StandardStreamDevice(int fd) : fd_(fd) {
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 StandardStreamDevice::readData(char*, qint64) {
    return -1;
}

qint64 StandardStreamDevice::writeData(const char* data, qint64 size) {
    if (!prepared_) {
        prepareStandardStream(fd_);
        prepared_ = true;
    }
    return writeText(data, size);
}

qint64 StandardStreamDevice::failed(const QString& reason) {
    // Later failures still replace errorString, but failure() keeps the first reason.
    if (failure_.isEmpty())
        failure_ = reason;
    setErrorString(reason);
    return -1;
}

} // namespace velmarix::platform
