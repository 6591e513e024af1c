// The configurator's start-up as main.cpp does it, ending at the main window's first paint.

#include "FirstPaint.h"

#include "common/ProgramState.h"
#include "gui/DesktopServices.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmarix"));

    velmarix::ProgramState state;
    velmarix::gui::DesktopServices services;
    velmarix::gui::TFVelmarixFirmWare window(state, services.view(),
                                             QCoreApplication::applicationDirPath());
    QuitAfterFirstPaint quit(&window);
    window.show();
    return QApplication::exec();
}
