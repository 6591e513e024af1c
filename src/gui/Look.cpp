/*
 * Holds the fonts, colours, window frames and label set-up that give the windows one look. The
 * other fonts derive from baseFont, so a change of family there reaches them all. A label is made
 * in two steps: placeLabel creates it empty, and setLabelText gives it text and size.
 */
#include "gui/Look.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPalette>
#include <QScreen>
#include <QWidget>

namespace velmarix::gui::look {

QFont baseFont() {
    QFont font(QStringLiteral("Verdana"));
    // Pixels rather than points, so the text doesn't grow with the screen's DPI.
    font.setPixelSize(11);
    return font;
}

QFont boldFont() {
    QFont font = baseFont();
    font.setBold(true);
    return font;
}

QFont codeFont() {
    QFont font = baseFont();
    font.setPixelSize(32);
    return font;
}

void applyWindowLook(QWidget* window) {
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, Background);
    palette.setColor(QPalette::WindowText, Text);
    window->setPalette(palette);
    window->setAutoFillBackground(true);
    window->setFont(baseFont());
}

void closeBoxOnly(QWidget* window) {
    // Keeps only the window's type and replaces every other flag; CustomizeWindowHint turns off
    // the default title bar buttons. Qt hides a visible window when its flags change, so call this
    // before showing it.
    window->setWindowFlags((window->windowFlags() & Qt::WindowType_Mask) | Qt::CustomizeWindowHint |
                           Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint);
}

void fixWindow(QWidget* window, int clientWidth, int clientHeight) {
    closeBoxOnly(window);
    window->setFixedSize(clientWidth, clientHeight);
    // Comes after the size is set, since centring reads it.
    centreOnScreen(window);
}

void centreOnScreen(QWidget* window) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
}

QLabel* placeLabel(QWidget* parent, const QString& objectName, int left, int top, const QFont& font,
                   const QColor& colour) {
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    label->move(left, top);
    return label;
}

void setLabelText(QLabel* label, const QString& text) {
    // Texts come from language files, folder names and the user: never markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    // A label keeps its old size when its text changes, which would cut off a longer one.
    label->adjustSize();
}

} // namespace velmarix::gui::look
