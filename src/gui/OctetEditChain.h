#pragma once

#include <QList>
#include <QObject>

class QLineEdit;

namespace velmarix::gui {

// The octet edits of an address, in the order the user fills them: a "." typed in one is never
// entered and moves the keyboard on to the next edit, its whole text selected, when that one can
// take the focus. The window says what the last edit does with a dot.
class OctetEditChain : public QObject {
public:
    enum class LastEdit {
        TakesDots,    // the dot is entered as any other character
        MovesNowhere, // the dot is swallowed and the focus stays
    };

    // Watches `edits` for the dot; `window` owns the chain.
    OctetEditChain(QObject* window, QList<QLineEdit*> edits, LastEdit last);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<QLineEdit*> edits_;
};

} // namespace velmarix::gui
