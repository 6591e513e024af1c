#pragma once

// Windows takes a program's arguments as one command line that the child splits again
// (CommandLineToArgvW, the C runtime). This joins them so that each comes back unchanged.
// Plain C++ with wide strings, so the Windows check program compiles it without Qt.

#include <string>
#include <string_view>
#include <vector>

namespace velmarix::platform::windows {

// One argument, quoted where it must be: empty, or holding a blank, a tab, a newline or a
// double quote. Backslashes are doubled only where they stand before a quote.
std::wstring quoteArgument(std::wstring_view argument);

// The program and its arguments as one command line.
std::wstring buildCommandLine(std::wstring_view program,
                              const std::vector<std::wstring>& arguments);

} // namespace velmarix::platform::windows
