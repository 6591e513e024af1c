// velmarix: the desktop configurator of the KT40853 converter.

#include "common/ProgramState.h"
#include "gui/Prompts.h"
#include "gui/TFVelmarixFirmWare.h"
#include "gui/UpdateChecker.h"
#include "platform/UrlOpener.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmarix"));

    velmarix::ProgramState state;
    velmarix::gui::QtPrompts prompts;
    velmarix::platform::DesktopUrlOpener urlOpener;
    velmarix::gui::NoUpdateChecker updateChecker;
    velmarix::gui::TFVelmarixFirmWare window(state, {prompts, urlOpener, updateChecker},
                                             QCoreApplication::applicationDirPath());
    window.show();
    return QApplication::exec();
}
