// Starting a program on Windows: CreateProcessW with one command line (windows/ProcessStart.cpp).

#include "platform/ProgramRunner.h"

#include "windows/ProcessStart.h"

#include <QDir>

#include <vector>

namespace velmarix::platform {

// The Windows side lives in plain C++ (windows/ProcessStart.cpp), checked under Wine; here only
// the strings are converted.
struct ProgramRunner::Handle {
    std::unique_ptr<windows::StartedProcess> process;
};

std::optional<ProgramRunner> ProgramRunner::spawn(const QString& program,
                                                  const QStringList& arguments, bool hidden,
                                                  bool /*ownGroup*/) {
    std::vector<std::wstring> wide;
    wide.reserve(arguments.size());
    for (const QString& argument : arguments)
        wide.push_back(argument.toStdWString());
    auto process = windows::StartedProcess::start(QDir::toNativeSeparators(program).toStdWString(),
                                                  wide, hidden);
    if (!process)
        return std::nullopt;
    auto handle = std::make_unique<Handle>();
    handle->process = std::move(process);
    return ProgramRunner(std::move(handle));
}

bool ProgramRunner::hasEnded() {
    return handle_->process->hasEnded();
}

std::optional<int> ProgramRunner::exitCode() {
    const int code = handle_->process->exitCode();
    return code < 0 ? std::nullopt : std::optional<int>(code);
}

long long ProgramRunner::processId() const {
    return handle_->process->processId();
}

// Here, where Handle is whole.
ProgramRunner::ProgramRunner(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
ProgramRunner::ProgramRunner(ProgramRunner&&) noexcept = default;
ProgramRunner& ProgramRunner::operator=(ProgramRunner&&) noexcept = default;
ProgramRunner::~ProgramRunner() = default;

} // namespace velmarix::platform
