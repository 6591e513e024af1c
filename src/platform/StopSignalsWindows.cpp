// Ctrl-C, Ctrl-Break and the console's closing through the console's control handler.

#include "StopSignalCounts.h"
#include "StopSignals.h"

#include <windows.h>

#include <csignal>

namespace velmarix::platform::stopsignals {

namespace {

BOOL WINAPI onConsoleEvent(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
        // The third Ctrl-C: not handled, so Windows ends the process now.
        return count(SIGINT, true) ? FALSE : TRUE;
    case CTRL_BREAK_EVENT:
        count(SIGBREAK, false);
        return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        count(kHangupSignal, false);
        // Windows ends the process as soon as this returns (and in any case after about five
        // seconds): the time is the program's to stop its transfers and say what was done.
        Sleep(4500);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

// A process started with Ctrl-C disabled (start /b, CREATE_NEW_PROCESS_GROUP) gets no
// CTRL_C_EVENT at all, so that choice stands without a check here.
void installHandlers() {
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

void restoreHandlers() {
    SetConsoleCtrlHandler(onConsoleEvent, FALSE);
}

} // namespace velmarix::platform::stopsignals
