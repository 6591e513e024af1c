#include "platform/ProgramRunner.h"

#include <QDir>
#include <QFile>

#include <thread>
#include <vector>

#ifdef _WIN32
#include "windows/ProcessStart.h"
#else
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace velmarix::platform {

#ifdef _WIN32

// The Windows side lives in plain C++ (windows/ProcessStart.cpp), checked under Wine; here only
// the strings are converted.
struct ProgramRunner::Handle {
    std::unique_ptr<windows::StartedProcess> process;
};

std::optional<ProgramRunner> ProgramRunner::start(const QString& program,
                                                  const QStringList& arguments, bool hidden) {
    std::vector<std::wstring> wide;
    wide.reserve(arguments.size());
    for (const QString& argument : arguments)
        wide.push_back(argument.toStdWString());
    auto process = windows::StartedProcess::start(
        QDir::toNativeSeparators(program).toStdWString(), wide, hidden);
    if (!process)
        return std::nullopt;
    auto handle = std::make_unique<Handle>();
    handle->process = std::move(process);
    return ProgramRunner(std::move(handle));
}

bool ProgramRunner::hasEnded() {
    return handle_->process->hasEnded();
}

long long ProgramRunner::processId() const {
    return handle_->process->processId();
}

#else

struct ProgramRunner::Handle {
    pid_t pid = -1;
    bool ended = false;
    ~Handle() {
        // A program still running is left running; a thread waits for it so that it does not
        // linger as a zombie once it ends.
        if (!ended && pid > 0) {
            const pid_t child = pid;
            std::thread([child] { waitpid(child, nullptr, 0); }).detach();
        }
    }
};

std::optional<ProgramRunner> ProgramRunner::start(const QString& program,
                                                  const QStringList& arguments, bool /*hidden*/) {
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

    // The program gets a process group of its own, so a signal meant for us does not end it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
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
        const pid_t result = waitpid(handle_->pid, nullptr, WNOHANG);
        handle_->ended = result == handle_->pid || result < 0;
    }
    return handle_->ended;
}

long long ProgramRunner::processId() const {
    return handle_->pid;
}

#endif

ProgramRunner::ProgramRunner(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
ProgramRunner::ProgramRunner(ProgramRunner&&) noexcept = default;
ProgramRunner& ProgramRunner::operator=(ProgramRunner&&) noexcept = default;
ProgramRunner::~ProgramRunner() = default;

} // namespace velmarix::platform
