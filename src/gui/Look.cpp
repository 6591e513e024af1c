#include "gui/Look.h"

#include <QApplication>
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

QPalette palette() {
    // Bevels and frames follow from the button colour; the rest is set role by role.
    QPalette colours(QColor(240, 240, 240), Background);
    const QColor white(255, 255, 255);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        colours.setColor(group, QPalette::Window, Background);
        colours.setColor(group, QPalette::WindowText, Text);
        colours.setColor(group, QPalette::Base, white);
        colours.setColor(group, QPalette::AlternateBase, QColor(240, 240, 240));
        colours.setColor(group, QPalette::Text, Text);
        colours.setColor(group, QPalette::PlaceholderText, Grey);
        colours.setColor(group, QPalette::Button, QColor(240, 240, 240));
        colours.setColor(group, QPalette::ButtonText, Text);
        colours.setColor(group, QPalette::BrightText, white);
        colours.setColor(group, QPalette::ToolTipBase, QColor(255, 255, 220));
        colours.setColor(group, QPalette::ToolTipText, Text);
        colours.setColor(group, QPalette::Highlight, QColor(0, 120, 215));
        colours.setColor(group, QPalette::HighlightedText, white);
        colours.setColor(group, QPalette::Link, Link);
        colours.setColor(group, QPalette::LinkVisited, QColor(128, 0, 128));
    }
    colours.setColor(QPalette::Disabled, QPalette::Window, Background);
    colours.setColor(QPalette::Disabled, QPalette::Base, Background);
    colours.setColor(QPalette::Disabled, QPalette::Button, QColor(240, 240, 240));
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::PlaceholderText})
        colours.setColor(QPalette::Disabled, role, Grey);
    colours.setColor(QPalette::Disabled, QPalette::Highlight, QColor(200, 200, 200));
    colours.setColor(QPalette::Disabled, QPalette::HighlightedText, Text);
    return colours;
}

void applyApplicationLook() {
    QApplication::setPalette(palette());
}

void applyWindowLook(QWidget* window) {
    window->setPalette(palette());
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
