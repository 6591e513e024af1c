#pragma once

// Starting a program on Windows and seeing it end, without Qt. The Qt-facing ProgramRunner
// converts its strings and calls these.

#include <memory>
#include <string>
#include <vector>

namespace velmarix::platform::windows {

// A started process. It is not tied to us: it runs on when this object goes.
class StartedProcess {
public:
    // Starts `program` with `arguments` (each one argument, whatever it holds); nothing when it
    // cannot be started. `hidden` gives it no window, else a normal one.
    static std::unique_ptr<StartedProcess>
    start(const std::wstring& program, const std::vector<std::wstring>& arguments, bool hidden);
    ~StartedProcess();
    StartedProcess(const StartedProcess&) = delete;
    StartedProcess& operator=(const StartedProcess&) = delete;

    // Whether the process has ended; never blocks.
    bool hasEnded();
    // The ended process's exit code; -1 while it runs.
    int exitCode();
    unsigned long processId() const { return id_; }

private:
    StartedProcess(void* process, unsigned long id) : process_(process), id_(id) {}
    void* process_;
    unsigned long id_;
    bool ended_ = false;
};

} // namespace velmarix::platform::windows
