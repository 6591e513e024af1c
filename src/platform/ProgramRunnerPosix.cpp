// Starting a program on POSIX: posix_spawn, the child in a process group of its own unless asked.

#include "platform/ProgramRunner.h"

#include <QFile>

#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;

namespace velmarix::platform {

struct ProgramRunner::Handle {
    pid_t pid = -1;
    bool ended = false;
    int status = -1;
    ~Handle() {
        // A program still running is left running; a thread waits for it so that it does not
        // linger as a zombie once it ends.
        if (!ended && pid > 0) {
            const pid_t child = pid;
            std::thread([child] { waitpid(child, nullptr, 0); }).detach();
        }
    }
};

std::optional<ProgramRunner> ProgramRunner::spawn(const QString& program,
                                                  const QStringList& arguments, bool /*hidden*/,
                                                  bool ownGroup) {
    const QByteArray path = QFile::encodeName(program);
    std::vector<QByteArray> encoded;
    encoded.reserve(arguments.size() + 1);
    encoded.push_back(path);
    for (const QString& argument : arguments)
        encoded.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& a : encoded)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    // Unless asked to stay in ours, the program gets a process group of its own, so a signal
    // meant for us does not end it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (ownGroup) {
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
    }
    pid_t pid = -1;
    const int error =
        posix_spawn(&pid, path.constData(), nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (error != 0)
        return std::nullopt;
    auto handle = std::make_unique<Handle>();
    handle->pid = pid;
    return ProgramRunner(std::move(handle));
}

bool ProgramRunner::hasEnded() {
    if (!handle_->ended) {
        int status = 0;
        const pid_t result = waitpid(handle_->pid, &status, WNOHANG);
        handle_->ended = result == handle_->pid || result < 0;
        if (result == handle_->pid)
            handle_->status = status;
    }
    return handle_->ended;
}

std::optional<int> ProgramRunner::exitCode() {
    if (!hasEnded() || handle_->status < 0 || !WIFEXITED(handle_->status))
        return std::nullopt;
    return WEXITSTATUS(handle_->status);
}

long long ProgramRunner::processId() const {
    return handle_->pid;
}

// Here, where Handle is whole.
ProgramRunner::ProgramRunner(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
ProgramRunner::ProgramRunner(ProgramRunner&&) noexcept = default;
ProgramRunner& ProgramRunner::operator=(ProgramRunner&&) noexcept = default;
ProgramRunner::~ProgramRunner() = default;

} // namespace velmarix::platform
