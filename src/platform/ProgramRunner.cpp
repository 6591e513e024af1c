#include "platform/ProgramRunner.h"

#include <QDir>
#include <QFile>

#include <thread>
#include <vector>

#ifdef _WIN32
#include <QRegularExpression>
#include <windows.h>
#else
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace velmarix::platform {

#ifdef _WIN32

namespace {

// Quotes one argument by the rules the C runtime uses to split a command line.
QString quoteArgument(const QString& argument) {
    if (!argument.isEmpty() && !argument.contains(QRegularExpression(QStringLiteral("[\\s\"]"))))
        return argument;
    QString quoted = QStringLiteral("\"");
    int backslashes = 0;
    for (QChar c : argument) {
        if (c == u'\\') {
            ++backslashes;
            continue;
        }
        if (c == u'"')
            quoted += QString(backslashes * 2 + 1, u'\\');
        else
            quoted += QString(backslashes, u'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted += QString(backslashes * 2, u'\\');
    quoted += u'"';
    return quoted;
}

} // namespace

struct ProgramRunner::Handle {
    HANDLE process = nullptr;
    DWORD id = 0;
    bool ended = false;
    ~Handle() {
        if (process)
            CloseHandle(process);
    }
};

std::optional<ProgramRunner> ProgramRunner::start(const QString& program,
                                                  const QStringList& arguments, bool hidden) {
    QString commandLine = quoteArgument(QDir::toNativeSeparators(program));
    for (const QString& argument : arguments)
        commandLine += u' ' + quoteArgument(argument);
    std::wstring command = commandLine.toStdWString();
    std::wstring application = QDir::toNativeSeparators(program).toStdWString();
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = hidden ? SW_HIDE : SW_SHOWNORMAL;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(application.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &info))
        return std::nullopt;
    CloseHandle(info.hThread);
    auto handle = std::make_unique<Handle>();
    handle->process = info.hProcess;
    handle->id = info.dwProcessId;
    return ProgramRunner(std::move(handle));
}

bool ProgramRunner::hasEnded() {
    if (!handle_->ended)
        handle_->ended = WaitForSingleObject(handle_->process, 0) == WAIT_OBJECT_0;
    return handle_->ended;
}

long long ProgramRunner::processId() const {
    return handle_->id;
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
