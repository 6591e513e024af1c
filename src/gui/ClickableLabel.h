#pragma once

#include <QLabel>

namespace velmarix::gui {

// A label (text or picture) that reports a click, with the hand cursor. Given a focus policy it
// is reached with the keyboard too: Enter, Return or Space then report a click, and the label
// shows that it has the focus.
class ClickableLabel : public QLabel {
    Q_OBJECT
public:
    explicit ClickableLabel(QWidget* parent);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

} // namespace velmarix::gui
