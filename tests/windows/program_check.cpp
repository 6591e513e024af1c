// Looks at the Windows programs as Windows does, for the Wine tests:
//   program_check subsystem EXE        "gui" or "console", from the PE header
//   program_check manifest EXE         the manifest resource Windows reads before EXE starts
//   program_check version EXE          the ProductVersion of EXE's version resource
//   program_check window EXE [ARG...]  starts EXE as Explorer does (no console of ours), waits
//   program_check window LNK           for its window, tells whether it has a console, closes it
//   program_check press TEXT           clicks the installer's main button once it reads TEXT
//   program_check ready TEXT           waits until it reads TEXT
//   program_check page                 the page on show: its button's label and its heading
// Exit 0 when what was asked for is there, 1 when not, 2 on wrong use.
#include <windows.h>

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <fstream>
#include <string>
#include <vector>

namespace {

int subsystem(const wchar_t* path) {
    std::ifstream file(path, std::ios::binary);
    char header[4096] = {};
    file.read(header, sizeof header);
    const auto at = [&](std::size_t offset, std::size_t size) {
        unsigned value = 0;
        for (std::size_t i = 0; i < size && offset + i < sizeof header; ++i)
            value |= static_cast<unsigned>(static_cast<unsigned char>(header[offset + i]))
                     << (8 * i);
        return value;
    };
    const unsigned pe = at(0x3c, 4);
    if (header[0] != 'M' || header[1] != 'Z' || pe + 0x60 > sizeof header || at(pe, 4) != 0x4550)
        return std::puts("not a PE file"), 1;
    // The optional header follows the 4-byte signature and the 20-byte file header.
    const unsigned value = at(pe + 24 + 68, 2);
    std::puts(value == IMAGE_SUBSYSTEM_WINDOWS_GUI   ? "gui"
              : value == IMAGE_SUBSYSTEM_WINDOWS_CUI ? "console"
                                                     : "other");
    return 0;
}

int manifest(const wchar_t* path) {
    HMODULE module = LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (module == nullptr)
        return std::puts("cannot open"), 1;
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    if (found == nullptr)
        return std::puts("no manifest"), 1;
    const DWORD size = SizeofResource(module, found);
    const void* data = LockResource(LoadResource(module, found));
    std::fwrite(data, 1, size, stdout);
    return 0;
}

int version(const wchar_t* path) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
    std::vector<char> info(size);
    wchar_t* text = nullptr;
    UINT length = 0;
    if (size == 0 || !GetFileVersionInfoW(path, 0, size, info.data()) ||
        !VerQueryValueW(info.data(), L"\\StringFileInfo\\040904b0\\ProductVersion",
                        reinterpret_cast<void**>(&text), &length) ||
        length == 0) {
        // NSIS writes the Unicode code page as 04b0 too; anything else is no resource of ours.
        return std::puts("no version resource"), 1;
    }
    std::printf("%ls\n", text);
    return 0;
}

struct Search {
    DWORD process;
    HWND window;
};

BOOL CALLBACK visibleWindowOf(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<Search*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    // Owned windows count: the Plant window opened alone belongs to the hidden main window.
    if (owner == search->process && IsWindowVisible(window)) {
        search->window = window;
        return FALSE;
    }
    return TRUE;
}

// Where a shortcut leads, as the shell reads it.
bool resolve(const wchar_t* link, std::wstring& target, std::wstring& arguments,
             std::wstring& folder) {
    IShellLinkW* shellLink = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&shellLink))))
        return false;
    IPersistFile* file = nullptr;
    bool ok =
        SUCCEEDED(shellLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
        SUCCEEDED(file->Load(link, STGM_READ));
    wchar_t buffer[MAX_PATH * 4] = {};
    if (ok && SUCCEEDED(shellLink->GetPath(buffer, MAX_PATH * 4, nullptr, 0)))
        target = buffer;
    buffer[0] = 0;
    if (ok && SUCCEEDED(shellLink->GetArguments(buffer, MAX_PATH * 4)))
        arguments = buffer;
    buffer[0] = 0;
    if (ok && SUCCEEDED(shellLink->GetWorkingDirectory(buffer, MAX_PATH * 4)))
        folder = buffer;
    if (file)
        file->Release();
    shellLink->Release();
    return ok && !target.empty();
}

int window(int count, wchar_t** words) {
    std::wstring target = words[0], arguments, folder;
    const std::size_t length = target.size();
    if (length > 4 && _wcsicmp(target.c_str() + length - 4, L".lnk") == 0) {
        CoInitialize(nullptr);
        if (!resolve(words[0], target, arguments, folder))
            return std::puts("the shortcut leads nowhere"), 1;
        std::printf("target: %ls %ls\n", target.c_str(), arguments.c_str());
    } else {
        for (int i = 1; i < count; ++i)
            arguments += (i > 1 ? L" " : L"") + std::wstring(words[i]);
    }
    if (GetFileAttributesW(target.c_str()) == INVALID_FILE_ATTRIBUTES)
        return std::printf("no such program: %ls\n", target.c_str()), 1;
    std::wstring commandLine =
        L"\"" + target + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
    // Explorer and the Start menu have no console: a console program started from them gets a
    // console of its own, a window program none.
    FreeConsole();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(target.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.empty() ? nullptr : folder.c_str(), &startup, &info))
        return std::puts("could not start it"), 1;
    Search search{info.dwProcessId, nullptr};
    for (int i = 0; i < 300 && search.window == nullptr; ++i) {
        if (WaitForSingleObject(info.hProcess, 100) == WAIT_OBJECT_0)
            break;
        EnumWindows(visibleWindowOf, reinterpret_cast<LPARAM>(&search));
    }
    int code = 0;
    wchar_t title[256] = {};
    if (search.window == nullptr) {
        std::puts("no window");
        code = 1;
    } else {
        Sleep(1500); // painted
        GetWindowTextW(search.window, title, 256);
        std::printf("window: %ls\n", title);
        std::fflush(stdout);
        // Kept open while the caller, told by that line, takes its screenshot.
        const wchar_t* hold = _wgetenv(L"VELMARIX_CHECK_HOLD_MS");
        Sleep(hold ? static_cast<DWORD>(_wtoi(hold)) : 0);
    }
    if (AttachConsole(info.dwProcessId)) {
        std::puts("console: attached");
        FreeConsole();
        code = 1;
    } else {
        std::puts("console: none");
    }
    if (search.window != nullptr)
        PostMessageW(search.window, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(info.hProcess, 5000) != WAIT_OBJECT_0)
        TerminateProcess(info.hProcess, 0);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return code;
}

BOOL CALLBACK installerWindow(HWND window, LPARAM parameter) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    if (IsWindowVisible(window) && std::wcscmp(name, L"#32770") == 0 && GetDlgItem(window, 1)) {
        *reinterpret_cast<HWND*>(parameter) = window;
        return FALSE;
    }
    return TRUE;
}

// The installer's page on show once its main button can be pressed: "LABEL<tab>HEADING", the
// heading (Modern UI's title, or the welcome and finish pages' own) telling one page from the next.
int page() {
    for (int i = 0; i < 600; ++i) {
        HWND dialog = nullptr;
        EnumWindows(installerWindow, reinterpret_cast<LPARAM>(&dialog));
        HWND button = dialog ? GetDlgItem(dialog, 1) : nullptr;
        wchar_t label[64] = {};
        wchar_t heading[256] = {};
        if (dialog) {
            GetDlgItemTextW(dialog, 1037, heading, 256);
            if (heading[0] == 0) // the welcome and finish pages: their title is in the page
                if (HWND inner = FindWindowExW(dialog, nullptr, nullptr, nullptr); inner)
                    EnumChildWindows(
                        dialog,
                        [](HWND child, LPARAM out) -> BOOL {
                            if (GetDlgCtrlID(child) == 1201 && IsWindowVisible(child)) {
                                GetWindowTextW(child, reinterpret_cast<wchar_t*>(out), 256);
                                return FALSE;
                            }
                            return TRUE;
                        },
                        reinterpret_cast<LPARAM>(heading));
        }
        if (button && IsWindowEnabled(button) && GetWindowTextW(button, label, 64) > 0) {
            std::printf("%ls\t%ls\n", label, heading);
            return 0;
        }
        Sleep(100);
    }
    return std::puts("no installer page"), 1;
}

int press(const wchar_t* text, bool click) {
    for (int i = 0; i < 600; ++i) {
        HWND dialog = nullptr;
        EnumWindows(installerWindow, reinterpret_cast<LPARAM>(&dialog));
        HWND button = dialog ? GetDlgItem(dialog, 1) : nullptr;
        wchar_t label[64] = {};
        if (button)
            GetWindowTextW(button, label, 64);
        if (button && IsWindowEnabled(button) && std::wcscmp(label, text) == 0) {
            Sleep(500);
            if (click)
                PostMessageW(button, BM_CLICK, 0, 0); // a page may run its own loop
            return 0;
        }
        Sleep(100);
    }
    std::printf("no button \"%ls\"\n", text);
    return 1;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 2 && std::wstring(argv[1]) == L"page")
        return page();
    if (argc < 3)
        return 2;
    const std::wstring what = argv[1];
    int code = 2;
    if (what == L"subsystem")
        code = subsystem(argv[2]);
    else if (what == L"manifest")
        code = manifest(argv[2]);
    else if (what == L"version")
        code = version(argv[2]);
    else if (what == L"window")
        code = window(argc - 2, argv + 2);
    else if (what == L"press")
        code = press(argv[2], true);
    else if (what == L"ready")
        code = press(argv[2], false);
    else if (what == L"page")
        code = page();
    std::fflush(stdout);
    return code;
}
