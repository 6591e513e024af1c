#pragma once

#include "gui/Prompts.h"
#include "gui/TFVelmarixFirmWare.h"
#include "gui/UpdateChecker.h"
#include "platform/UrlOpener.h"

namespace velmarix::gui {

// The real services the configurator runs with, owned in one place so every program that
// starts the configurator (the application, its start-up benchmark) starts it the same way.
struct DesktopServices {
    QtPrompts prompts;
    platform::DesktopUrlOpener urlOpener;
    NoUpdateChecker updateChecker;

    MainWindowServices view() { return MainWindowServices{prompts, urlOpener, updateChecker}; }
};

} // namespace velmarix::gui
