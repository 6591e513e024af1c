// The Windows-only platform code, run for real under Wine: the quoting of arguments into one
// command line, starting a program and seeing it end, the updater's nine parameters, and an
// ICMP echo. Plain C++ and a table of cases; prints PASS, FAIL or SKIP per row.
//
//   windows_check.exe CHILD      CHILD: print_args.exe beside it

#include "CommandLine.h"
#include "IcmpEcho.h"
#include "ProcessStart.h"

// windows.h before the shell's header.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace velmarix::platform::windows;
using Args = std::vector<std::wstring>;

namespace {

// Sends arguments through the quoting and process code and compares what comes out at the other
// end, once with the shell's own parser and once with a real child process. The child writes its
// arguments to a file, and runChild() waits for its end before reading that file. Settings reach
// the child through environment variables of this process, so the order in which they are set and
// cleared matters. Each row ends in report() or skip(); failed rows add to one counter, which
// decides the exit code.
int failures = 0;

void report(const char* row, bool ok, const std::string& detail = {}) {
    std::printf("%s %s%s%s\n", ok ? "PASS" : "FAIL", row, detail.empty() ? "" : ": ",
                detail.c_str());
    failures += ok ? 0 : 1;
}

// Leaves the failure counter alone, so a skipped row does not spoil the exit code.
void skip(const char* row, const char* reason) {
    std::printf("SKIP %s: %s\n", row, reason);
}

std::string narrow(const std::wstring& text) {
    std::string out;
    for (const wchar_t c : text) {
        char hex[8];
        if (c >= 0x20 && c < 0x7F)
            out += static_cast<char>(c);
        else {
            std::snprintf(hex, sizeof hex, "\\u%04x", static_cast<unsigned>(c));
            out += hex;
        }
    }
    return out;
}

std::string describe(const Args& args) {
    std::string out = "[";
    for (std::size_t i = 0; i < args.size(); ++i)
        out += (i ? ", \"" : "\"") + narrow(args[i]) + "\"";
    return out + "]";
}

// The strings and the pointer array share one allocation, so they are copied before the single
// LocalFree().
Args splitByShell(const std::wstring& commandLine) {
    int count = 0;
    LPWSTR* parts = CommandLineToArgvW(commandLine.c_str(), &count);
    Args args;
    for (int i = 0; i < count; ++i)
        args.emplace_back(parts[i]);
    LocalFree(parts);
    return args;
}

// Polls every 10 ms and asks for the end before it looks at the clock, so a process that has
// already ended counts even with a tiny limit. On a time-out the process is left running.
bool waitForEnd(StartedProcess& process, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!process.hasEnded()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Keeps the last separator, so a file name can be appended directly. Without a separator, npos + 1
// wraps to 0 and the result is empty.
std::wstring folderOf(const std::wstring& path) {
    return path.substr(0, path.find_last_of(L"\\/") + 1);
}

// What the child saw, from the file it wrote.
Args childArguments(const std::wstring& file) {
    // Stays empty if the file cannot be opened. That cannot pass for a match, since the expected
    // list holds at least the program's path.
    Args args;
    FILE* in = _wfopen(file.c_str(), L"rb");
    if (!in)
        return args;
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
        text.append(buffer, n);
    std::fclose(in);
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::wstring arg;
        // Four hex digits make one code unit, so 00410062 becomes "Ab". An empty line becomes an
        // empty argument, which keeps those in the list as well.
        for (std::size_t i = 0; i + 4 <= line.size(); i += 4)
            arg += static_cast<wchar_t>(std::stoul(line.substr(i, 4), nullptr, 16));
        args.push_back(arg);
    }
    return args;
}

// Starts `program` with `args` as Start_Program does and returns what the child saw.
bool runChild(const std::wstring& program, const Args& args, Args& seen, std::string& why) {
    const std::wstring out = folderOf(program) + L"child-args.txt";
    // Removes the result of the previous row, which could otherwise be read as that of a child
    // that wrote nothing.
    DeleteFileW(out.c_str());
    // Passing null deletes the variable. If it were still set, the child would just sleep and
    // write no arguments.
    SetEnvironmentVariableW(L"VELMARIX_CHILD_SLEEP_MS", nullptr);
    SetEnvironmentVariableW(L"VELMARIX_ARGS_OUT", out.c_str());
    auto process = StartedProcess::start(program, args, true);
    if (!process) {
        why = "could not start the child";
        return false;
    }
    if (!waitForEnd(*process, std::chrono::seconds(30))) {
        why = "the child did not end";
        return false;
    }
    seen = childArguments(out);
    return true;
}

struct ArgumentCase {
    const char* name;
    Args args;
};

const ArgumentCase kArgumentCases[] = {
    {"an address", {L"192.168.2.205"}},
    {"port and flags", {L"2007", L"FW", L"NO", L"PW", L"PR"}},
    {"path with spaces", {L"C:\\Program Files\\Velmarix\\PROJECTS\\Plant 7\\bin\\bank.bin"}},
    {"quotes", {L"say \"hi\"", L"\"", L"\"\"", L"a\"b c\"d"}},
    {"trailing backslashes", {L"C:\\dir\\", L"C:\\dir with space\\", L"\\\\server\\share\\"}},
    {"backslashes before a quote", {L"a\\\"b", L"a\\\\\"b", L"\\\"", L"x\\\\"}},
    {"empty arguments", {L"", L"x", L""}},
    {"non-ASCII names",
     {L"\u00dcberpr\u00fcfung", L"\u00f1and\u00fa", L"\u65e5\u672c\u8a9e", L"Linea 7 \u2013 Nord"}},
    {"tab and newline", {L"a\tb", L"line\nnext"}},
    {"an address that is no address", {L"1.2.3.4 & calc", L"$(x) `y` %PATH% | more"}},
};

void argumentsComeBackUnchanged(const std::wstring& child) {
    for (const ArgumentCase& c : kArgumentCases) {
        // The program's own path comes first, as both the shell's parser and the child count it as
        // argument 0.
        Args expected{child};
        expected.insert(expected.end(), c.args.begin(), c.args.end());
        const Args split = splitByShell(buildCommandLine(child, c.args));
        const std::string row = std::string("CommandLineToArgvW: ") + c.name;
        report(row.c_str(), split == expected, split == expected ? "" : describe(split));

        Args seen;
        std::string why;
        const std::string childRow = std::string("child's argv: ") + c.name;
        if (!runChild(child, c.args, seen, why))
            report(childRow.c_str(), false, why);
        else
            report(childRow.c_str(), seen == expected, seen == expected ? "" : describe(seen));
    }
}

void startingAndEnding(const std::wstring& child) {
    // Even "0" counts as set, so the child returns at once without needing an output file.
    SetEnvironmentVariableW(L"VELMARIX_CHILD_SLEEP_MS", L"0");
    auto quick = StartedProcess::start(child, {}, true);
    report("a child that ends at once is seen to end",
           quick && waitForEnd(*quick, std::chrono::seconds(30)));

    // Has to be well above the 300 ms pause below, or the child could have ended before it is
    // looked at.
    SetEnvironmentVariableW(L"VELMARIX_CHILD_SLEEP_MS", L"4000");
    auto slow = StartedProcess::start(child, {}, false);
    bool running = false;
    if (slow) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        running = !slow->hasEnded(); // past a short limit: still running, left alone
    }
    report("a child past a short limit is left running", slow && running);
    report("and is seen to end later", slow && waitForEnd(*slow, std::chrono::seconds(30)));
    // Cleared again so that children started later do not inherit the sleep.
    SetEnvironmentVariableW(L"VELMARIX_CHILD_SLEEP_MS", nullptr);

    const auto missing =
        StartedProcess::start(folderOf(child) + L"no such program.exe", {L"x"}, true);
    report("a program that does not exist is not started", missing == nullptr);
}

void updaterParameters(const std::wstring& child) {
    // A program folder with blanks and a non-ASCII letter, as users install it.
    wchar_t temp[MAX_PATH];
    // The path returned ends in a backslash, so the folder name can follow directly.
    GetTempPathW(MAX_PATH, temp);
    const std::wstring folder = std::wstring(temp) + L"Velmarix Check \u00c4\\";
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring updater = folder + L"TCP_40853_Update.exe";
    // FALSE allows overwriting, so a copy left by an earlier run does not get in the way.
    if (!CopyFileW(child.c_str(), updater.c_str(), FALSE)) {
        report("the updater's nine parameters", false, "could not copy the child");
        return;
    }
    const Args args{L"192.168.2.205",
                    L"2007",
                    L"FW",
                    L"FR",
                    L"PW",
                    L"PR",
                    folder + L"MASTER\\sim40853.sim",
                    folder + L"PROJECTS\\Linea 7 \u2013 Nord\\bin\\bank.bin"};
    Args expected{updater};
    expected.insert(expected.end(), args.begin(), args.end());
    Args seen;
    std::string why;
    // Eight arguments and the program's path make the nine that are checked. The output file lands
    // beside the copy, so its path contains the blank and the non-ASCII letter too.
    if (!runChild(updater, args, seen, why))
        report("the updater's nine parameters", false, why);
    else
        report("the updater's nine parameters", seen.size() == 9 && seen == expected,
               seen == expected ? "" : describe(seen));
}

void icmpEcho() {
    const std::uint32_t loopback = htonl(0x7F000001);
    // A missing reply or an unavailable helper depends on the machine and is skipped; a reply that
    // belongs to someone else counts as a failure.
    switch (sendEcho(loopback, "127.0.0.1", 1000)) {
    case EchoResult::Answered:
        report("ICMP echo to 127.0.0.1", true);
        break;
    case EchoResult::NotOurs:
        report("ICMP echo to 127.0.0.1", false, "a reply that is not ours was taken as one");
        break;
    case EchoResult::NotAnswered:
        skip("ICMP echo to 127.0.0.1", "no reply under Wine on this machine (no ICMP socket)");
        break;
    case EchoResult::Unavailable:
        skip("ICMP echo to 127.0.0.1", "the ICMP helper cannot send here under Wine");
        break;
    }
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: windows_check.exe CHILD\n");
        return 2;
    }
    wchar_t full[MAX_PATH];
    // The full path is needed because the output file is placed in the child's folder, and a bare
    // name would give an empty one.
    GetFullPathNameW(argv[1], MAX_PATH, full, nullptr);
    const std::wstring child = full;
    argumentsComeBackUnchanged(child);
    startingAndEnding(child);
    updaterParameters(child);
    icmpEcho();
    std::printf("%d failed\n", failures);
    return failures == 0 ? 0 : 1;
}
