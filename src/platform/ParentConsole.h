#pragma once

namespace velmarix::platform {

// A window program's text answers (--help, --version, --headless) reach the console it was
// started from. On Windows the window programs are GUI programs: they get no console of their
// own (none to close, none to kill a running update with), so they borrow their parent's for
// as long as they write text. Standard streams already redirected to a file or pipe are kept.
// Elsewhere the program's streams are already its terminal's, and this does nothing.
void useParentConsole();

} // namespace velmarix::platform
