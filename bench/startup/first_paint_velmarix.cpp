// The configurator's start-up as main.cpp does it, ending at the main window's first paint.

#include "FirstPaint.h"

#include "common/ProgramState.h"
#include "gui/Prompts.h"
#include "gui/TFVelmarixFirmWare.h"
#include "gui/UpdateChecker.h"
#include "platform/UrlOpener.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    velmarix::ProgramState state;
    velmarix::gui::QtPrompts prompts;
    velmarix::platform::DesktopUrlOpener urlOpener;
    velmarix::gui::NoUpdateChecker updateChecker;
    velmarix::gui::TFVelmarixFirmWare window(state, {prompts, urlOpener, updateChecker},
                                             QCoreApplication::applicationDirPath());
    QuitAfterFirstPaint quit(&window);
    window.show();
    return QApplication::exec();
}
