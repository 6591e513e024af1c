// The log on POSIX: a write waits for room in the pipe with poll, a short while at a time, so
// the end of the last words is seen soon.

#include "LogWriterSystem.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace velmarix::sim::logwriter {

namespace {

// How long one wait for room in the pipe lasts.
constexpr int kRoomWaitMs = 20;

class DescriptorOutput : public Output {
public:
    explicit DescriptorOutput(int fd) : fd_(fd) {}

    void run(const std::function<void()>& writeLines) override { writeLines(); }

    std::optional<bool> writeWhole(const QByteArray&) override { return std::nullopt; }

    qint64 writeSome(const char* bytes, qint64 length) override {
        pollfd ready{fd_, POLLOUT, 0};
        if (::poll(&ready, 1, kRoomWaitMs) <= 0)
            return 0;
        const ssize_t n = ::write(fd_, bytes, static_cast<size_t>(length));
        if (n < 0)
            return errno == EINTR || errno == EAGAIN ? 0 : -1;
        return n;
    }

    // A write never waits past its room wait, so the writer sees the stop and ends by itself.
    void end(std::jthread&, Clock::time_point) override {}

private:
    const int fd_;
};

} // namespace

std::unique_ptr<Output> outputOn(int fd) {
    return std::make_unique<DescriptorOutput>(fd);
}

} // namespace velmarix::sim::logwriter
