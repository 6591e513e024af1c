#pragma once

#include "gui/Look.h"

#include <QAbstractButton>
#include <QPixmap>
#include <optional>

namespace velmarix::gui {

// The flat picture button of every window: a picture, a caption left-aligned beside it (or the
// picture alone, with its meaning as a hint), a hover colour and the orange pressed colour.
// A button with a modal result closes its dialog with that result when clicked.
class TLbButton : public QAbstractButton {
    Q_OBJECT
public:
    TLbButton(QWidget* parent, const QString& objectName, const QRect& geometry,
              const QPixmap& picture, const QColor& hoverColour = look::HoverYellow);

    // The hint is a language text: shown as plain text, never as markup. A screen reader says
    // the caption, or the hint when the button shows only its picture.
    void setHint(const QString& hint);
    QString hint() const { return hint_; }
    void setModalResult(int result) { modalResult_ = result; }
    // The picture right of the caption (as on a "Next" button) instead of left of it.
    void setPictureOnRight(bool right) {
        pictureOnRight_ = right;
        update();
    }
    // Whether the hover colour shows: exactly while the pointer is over the button.
    bool isHovered() const { return hovered_; }

    QSize sizeHint() const override { return size(); }
    // Whether the caption shows whole beside the picture.
    bool captionFits() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Where the picture is drawn; empty without one.
    QRect pictureRect() const;
    // Where the caption is drawn.
    QRect captionRoom() const;

    QString hint_;
    QPixmap picture_;
    QColor hoverColour_;
    bool pictureOnRight_ = false;
    std::optional<int> modalResult_; // QDialog::Rejected is 0, so "none" needs its own state
    bool hovered_ = false;
};

} // namespace velmarix::gui
