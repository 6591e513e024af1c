/*
 * Starts a Windows process and keeps its handle, which hasEnded and exitCode query and the
 * destructor closes without ending the process.
 */
#include "ProcessStart.h"

#include "CommandLine.h"

#include <windows.h>

namespace velmarix::platform::windows {

std::unique_ptr<StartedProcess> StartedProcess::start(const std::wstring& program,
                                                      const std::vector<std::wstring>& arguments,
                                                      bool hidden) {
    // Kept in a string of our own, because CreateProcessW may write into the command line buffer.
    std::wstring commandLine = buildCommandLine(program, arguments);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    // Without this flag wShowWindow would be ignored.
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = hidden ? SW_HIDE : SW_SHOWNORMAL;
    PROCESS_INFORMATION info{};
    // The program is named on its own as well, so the system never searches for it.
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &info))
        return nullptr;
    // We own both returned handles; just the process handle is needed from here on.
    CloseHandle(info.hThread);
    return std::unique_ptr<StartedProcess>(new StartedProcess(info.hProcess, info.dwProcessId));
}

StartedProcess::~StartedProcess() {
    CloseHandle(static_cast<HANDLE>(process_));
}

bool StartedProcess::hasEnded() {
    if (!ended_)
        ended_ = WaitForSingleObject(static_cast<HANDLE>(process_), 0) == WAIT_OBJECT_0;
    return ended_;
}

int StartedProcess::exitCode() {
    DWORD code = 1;
    // hasEnded comes first because the system reports a running process with the ordinary number
    // 259 (STILL_ACTIVE).
    if (!hasEnded() || !GetExitCodeProcess(static_cast<HANDLE>(process_), &code))
        return -1;
    return static_cast<int>(code);
}

} // namespace velmarix::platform::windows
