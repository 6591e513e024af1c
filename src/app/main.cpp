// velmarix: the desktop configurator of the KT40853 converter.

#include "common/ProgramState.h"
#include "gui/DesktopServices.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmarix"));

    velmarix::ProgramState state;
    velmarix::gui::DesktopServices services;
    velmarix::gui::TFVelmarixFirmWare window(state, services.view(),
                                             QCoreApplication::applicationDirPath());
    window.show();
    return QApplication::exec();
}
