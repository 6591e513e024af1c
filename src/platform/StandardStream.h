#pragma once

#include <QIODevice>
#include <QString>
#include <QStringDecoder>
#include <QTextStream>

namespace velmarix::platform {

// The C runtime's descriptors of standard output and standard error, the same on every system.
inline constexpr int kStandardOutput = 1;
inline constexpr int kStandardError = 2;

// What the programs write to standard output and standard error is UTF-8 with LF line ends on
// every system. On Windows a stream (`fd`) that is a pipe or a file is put in binary mode here,
// so the C runtime turns no "\n" into "\r\n"; a console is left alone (StandardStreamDevice
// writes to it as UTF-16). POSIX has nothing to do. Called before the first write, after any
// attaching to a console; calling it again is harmless.
void prepareStandardStream(int fd);

// Whether descriptor `fd` is where a person reads: a console on Windows (not the NUL device,
// which the C runtime's _isatty counts), a terminal elsewhere.
bool isTerminal(int fd);

// Standard output or standard error for UTF-8 text: to a pipe or a file the bytes as they are;
// to a Windows console the letters, written as UTF-16, so each shows whatever the console's code
// page (a sequence split between two writes waits for its rest). Unbuffered: each write is made
// at once, so a failure is seen when it happens and its reason kept. The stream is prepared at
// the first write.
class StandardStreamDevice final : public QIODevice {
public:
    explicit StandardStreamDevice(int fd);

    bool isSequential() const override { return true; }
    int descriptor() const { return fd_; }
    // Why the first write that failed did, in the words of that moment; empty while none has.
    QString failure() const { return failure_; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    // To a console the letters, elsewhere the bytes; all of them, or -1 with the reason kept.
    qint64 writeText(const char* data, qint64 size);
    // The bytes as they are.
    qint64 writeBytes(const char* data, qint64 size);
    qint64 failed(const QString& reason);

    int fd_;
    bool prepared_ = false;
    QString failure_;
    // Windows: a console gets the letters, decoded here across writes.
    QStringDecoder decoder_{QStringDecoder::Utf8};
};

// A program's two text streams, each on its device. One pair per program, so that everything
// reaches its stream in the order it was written.
class StandardStreams {
public:
    StandardStreams() = default;
    // On other descriptors (a test's files), in place of the program's own.
    StandardStreams(int outFd, int errFd) : outDevice_(outFd), errDevice_(errFd) {}
    StandardStreams(const StandardStreams&) = delete;
    StandardStreams& operator=(const StandardStreams&) = delete;

    StandardStreamDevice& outDevice() { return outDevice_; }

private:
    // Made before the streams that write to them, and gone after.
    StandardStreamDevice outDevice_{kStandardOutput};
    StandardStreamDevice errDevice_{kStandardError};

public:
    QTextStream out{&outDevice_};
    QTextStream err{&errDevice_};
};

} // namespace velmarix::platform
