#include "ParentConsole.h"

#include <windows.h>

#include <cstdio>

namespace velmarix::platform {

namespace {

// A handle that goes somewhere: a file, a pipe or a console already given to us.
bool usable(DWORD which) {
    const HANDLE handle = GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
           GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

void reopen(DWORD which, const char* device, const char* mode, std::FILE* stream) {
    if (usable(which))
        return;
    if (std::freopen(device, mode, stream) != nullptr)
        std::setvbuf(stream, nullptr, stream == stderr ? _IONBF : _IOLBF, BUFSIZ);
}

} // namespace

void useParentConsole() {
    const bool in = usable(STD_INPUT_HANDLE);
    const bool out = usable(STD_OUTPUT_HANDLE);
    const bool err = usable(STD_ERROR_HANDLE);
    if ((in && out && err) || GetConsoleWindow() != nullptr)
        return;
    // Started from Explorer or the Start menu there is no parent console: nothing to write to,
    // and nothing is opened in its place.
    if (!AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    reopen(STD_INPUT_HANDLE, "CONIN$", "r", stdin);
    reopen(STD_OUTPUT_HANDLE, "CONOUT$", "w", stdout);
    reopen(STD_ERROR_HANDLE, "CONOUT$", "w", stderr);
}

} // namespace velmarix::platform
