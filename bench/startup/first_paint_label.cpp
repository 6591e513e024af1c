// A second yardstick: the empty window with one line of text in the configurator's font, to show
// what drawing any text at all costs a first paint (the font system's start).

#include "FirstPaint.h"

#include "gui/Look.h"

#include <QLabel>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QWidget window;
    window.setFixedSize(694, 396);
    auto* label = new QLabel(QStringLiteral("Step 1"), &window);
    label->setFont(velmarix::gui::look::baseFont());
    label->move(16, 128);
    QuitAfterFirstPaint quit(&window, settleMsFrom(argc, argv));
    window.show();
    return QApplication::exec();
}
