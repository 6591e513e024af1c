// The log on Windows, which cannot wait for room in a pipe: a write waits as long as the reader
// does, and one nobody reads is cancelled at the end. A console is given the letters.

#include "LogWriterSystem.h"

#include "platform/StandardStream.h"

#include <atomic>
#include <cerrno>
#include <io.h>
#include <windows.h>

namespace velmarix::sim::logwriter {

namespace {

class HandleOutput : public Output {
public:
    explicit HandleOutput(int fd)
        : fd_(fd),
          console_(platform::isTerminal(fd) ? std::make_unique<platform::StandardStreamDevice>(fd)
                                            : nullptr) {}

    void run(const std::function<void()>& writeLines) override {
        HANDLE self = nullptr;
        DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &self, 0,
                        FALSE, DUPLICATE_SAME_ACCESS);
        writerThread_ = self;
        const struct Finished {
            std::atomic<bool>& finished;
            ~Finished() { finished = true; }
        } announce{finished_};
        writeLines();
    }

    std::optional<bool> writeWhole(const QByteArray& bytes) override {
        if (!console_)
            return std::nullopt;
        return console_->write(bytes) == bytes.size();
    }

    qint64 writeSome(const char* bytes, qint64 length) override {
        const int n = ::_write(fd_, bytes, static_cast<unsigned>(length));
        if (n < 0)
            return errno == EINTR || errno == EAGAIN ? 0 : -1;
        return n;
    }

    void end(std::jthread& writer, Clock::time_point giveUpAt) override {
        while (!finished_ && Clock::now() < giveUpAt)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Still writing after its last words' time: the write waits for a reader that is not
        // coming. Where it cannot be cancelled either (a pipe under Wine), the thread is left in
        // it until the process ends, holding only the log's queue, and its handle goes with the
        // process.
        const Clock::time_point cancelUntil = Clock::now() + kLastWords;
        while (!finished_ && Clock::now() < cancelUntil) {
            if (void* thread = writerThread_.load())
                CancelSynchronousIo(thread);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!finished_) {
            writer.detach();
            return;
        }
        writer.join();
        if (void* thread = writerThread_.exchange(nullptr))
            CloseHandle(thread);
    }

private:
    const int fd_;
    // A console is given the letters, not the bytes; nothing when the log goes elsewhere.
    const std::unique_ptr<platform::StandardStreamDevice> console_;
    // The writer's own thread handle, for cancelling its write.
    std::atomic<void*> writerThread_{nullptr};
    std::atomic<bool> finished_{false};
};

} // namespace

std::unique_ptr<Output> outputOn(int fd) {
    return std::make_unique<HandleOutput>(fd);
}

} // namespace velmarix::sim::logwriter
