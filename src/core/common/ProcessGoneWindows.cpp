#include "common/ProcessGone.h"

#include <windows.h>

namespace velmarix {

bool processIsGone(qint64 pid) {
    if (pid <= 0 || pid > 0xFFFFFFFFLL)
        return false;
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    if (process == nullptr)
        return GetLastError() == ERROR_INVALID_PARAMETER; // no such process
    // A process that ended but whose handle someone still holds has ended all the same.
    const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
}

} // namespace velmarix
