#pragma once

#include "common/ProgramState.h"
#include "gui/Prompts.h"
#include "gui/TFVelmarixFirmWare.h"
#include "gui/UpdateChecker.h"
#include "platform/UrlOpener.h"

#include <QCoreApplication>

namespace velmarix::gui {

// The configurator as the application runs it: its state, the real services and the main window,
// started in the executable's folder. Every program that starts the configurator (the application,
// its start-up benchmark) starts it through here, so they cannot drift apart.
class DesktopConfigurator {
public:
    DesktopConfigurator()
        : window(state, MainWindowServices{prompts, urlOpener, updateChecker},
                 QCoreApplication::applicationDirPath()) {}

    // Declared before the window, which keeps references to them.
    ProgramState state;
    QtPrompts prompts;
    platform::DesktopUrlOpener urlOpener;
    NoUpdateChecker updateChecker;
    TFVelmarixFirmWare window;
};

} // namespace velmarix::gui
