#pragma once

#include <QLabel>

namespace velmarix::gui {

// A label (text or picture) that reports a click, with the hand cursor.
class ClickableLabel : public QLabel {
    Q_OBJECT
public:
    explicit ClickableLabel(QWidget* parent);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

} // namespace velmarix::gui
