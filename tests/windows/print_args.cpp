// The child of the Windows check: writes the arguments it was given (argv[0] included) to the
// file named by VELMARIX_ARGS_OUT, one a line as UTF-16 code units in hexadecimal, so nothing is
// lost to a console code page. With VELMARIX_CHILD_SLEEP_MS it only sleeps that long.

#include <windows.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    wchar_t value[64];
    if (GetEnvironmentVariableW(L"VELMARIX_CHILD_SLEEP_MS", value, 64) > 0) {
        Sleep(static_cast<DWORD>(std::wcstoul(value, nullptr, 10)));
        return 0;
    }
    wchar_t path[MAX_PATH];
    if (GetEnvironmentVariableW(L"VELMARIX_ARGS_OUT", path, MAX_PATH) == 0)
        return 2;
    FILE* out = _wfopen(path, L"wb");
    if (!out)
        return 3;
    for (int i = 0; i < argc; ++i) {
        for (const wchar_t* c = argv[i]; *c; ++c)
            std::fprintf(out, "%04x", static_cast<unsigned>(*c));
        std::fprintf(out, "\n");
    }
    return std::fclose(out) == 0 ? 0 : 4;
}
