// The baseline: an empty Qt Widgets window of the main window's size, ending at its first paint.

#include "FirstPaint.h"

#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QWidget window;
    window.setFixedSize(694, 396);
    QuitAfterFirstPaint quit(&window, settleMsFrom(argc, argv));
    window.show();
    return QApplication::exec();
}
