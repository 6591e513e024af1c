/*
 * Filters key presses of the octet edits, so that a dot moves the focus instead of being entered.
 */
#include "gui/OctetEditChain.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace velmarix::gui {

OctetEditChain::OctetEditChain(QObject* window, QList<QLineEdit*> edits, LastEdit last)
    : QObject(window), edits_(std::move(edits)) {
    // With four edits, TakesDots leaves the fourth unwatched, while MovesNowhere watches all four.
    for (qsizetype i = 0; i < edits_.size(); ++i)
        if (i + 1 < edits_.size() || last == LastEdit::MovesNowhere)
            edits_[i]->installEventFilter(this);
}

bool OctetEditChain::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress ||
        static_cast<QKeyEvent*>(event)->text() != QLatin1String("."))
        return QObject::eventFilter(watched, event);
    const qsizetype at = edits_.indexOf(watched);
    if (at < 0)
        return QObject::eventFilter(watched, event);
    if (at + 1 < edits_.size()) {
        QLineEdit* next = edits_[at + 1];
        if (next->isEnabled() && next->isVisible())
            next->setFocus(Qt::TabFocusReason); // as if tabbed to: its text is selected
    }
    // The dot is swallowed even when the next edit is disabled or hidden; the focus then stays
    // put.
    return true;
}

} // namespace velmarix::gui
