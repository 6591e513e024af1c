#pragma once

#include "gui/Prompts.h"
#include "gui/TFVelmarixFirmWare.h"
#include "gui/VersionChecker.h"
#include "platform/UrlOpener.h"
#include "session/Session.h"

#include <QCoreApplication>

namespace velmarix::gui {

// The configurator as the application runs it: its state, the real services and the main window,
// started in the executable's folder. Every program that starts the configurator (the application,
// its start-up benchmark) starts it through here, so they cannot drift apart.
class DesktopConfigurator {
public:
    DesktopConfigurator()
        : startup(openSession(state, QCoreApplication::applicationDirPath())),
          window(state, MainWindowServices{prompts, urlOpener, updateChecker}, startup.notice) {}

    // Declared before the window, which keeps references to them.
    ProgramState state;
    Startup startup;
    QtPrompts prompts;
    platform::DesktopUrlOpener urlOpener;
    VersionChecker updateChecker;
    TFVelmarixFirmWare window;
};

} // namespace velmarix::gui
