/*
 * Turns a left-button release or a plain Enter, Return or Space into clicked(), and passes other
 * input on to QLabel.
 */
#include "gui/ClickableLabel.h"

#include "gui/Look.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace velmarix::gui {

ClickableLabel::ClickableLabel(QWidget* parent) : QLabel(parent) {
    setCursor(Qt::PointingHandCursor);
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event) {
    // The pressed widget gets the release wherever the mouse is, so dragging off the label before
    // letting go cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QLabel::mouseReleaseEvent(event);
}

void ClickableLabel::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // Enter on the keypad carries KeypadModifier, hence the mask.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        event->accept();
        // A key held down clicks once; its repeats are still consumed.
        if (!event->isAutoRepeat())
            emit clicked();
        return;
    }
    QLabel::keyPressEvent(event);
}

void ClickableLabel::paintEvent(QPaintEvent* event) {
    // The hover colour under the focused label, with the buttons' dotted frame; the label's
    // place and size stay as drawn.
    if (hasFocus()) {
        // This painter must end before QLabel opens its own on the same widget.
        QPainter p(this);
        p.fillRect(rect(), look::HoverYellow);
        p.setPen(QPen(look::Grey, 1, Qt::DotLine));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    QLabel::paintEvent(event);
}

} // namespace velmarix::gui
