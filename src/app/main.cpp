// velmarix: the desktop configurator of the KT40853 converter.

#include "gui/DesktopConfigurator.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmarix"));
    velmarix::gui::DesktopConfigurator configurator;
    configurator.window.show();
    return QApplication::exec();
}
