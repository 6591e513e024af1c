// The configurator's start-up as main.cpp does it, ending at the main window's first paint.

#include "FirstPaint.h"

#include "gui/DesktopConfigurator.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmarix"));
    velmarix::gui::DesktopConfigurator configurator;
    QuitAfterFirstPaint quit(&configurator.window, settleMsFrom(argc, argv));
    configurator.window.show();
    return QApplication::exec();
}
