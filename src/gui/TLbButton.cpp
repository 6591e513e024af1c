#include "gui/TLbButton.h"

#include <QAccessibleWidget>
#include <QCursor>
#include <QDialog>
#include <QKeyEvent>
#include <QPainter>
#include <QTextDocument>

namespace velmarix::gui {

namespace {

// What a screen reader learns of a picture button: a button named by its caption, or by its
// hint when it shows only a picture, which it can press.
class AccessibleButton : public QAccessibleWidget {
public:
    explicit AccessibleButton(TLbButton* button) : QAccessibleWidget(button, QAccessible::Button) {}

    QString text(QAccessible::Text kind) const override {
        const auto* b = static_cast<const TLbButton*>(widget());
        if (kind == QAccessible::Name && b->accessibleName().isEmpty())
            return b->text().isEmpty() ? b->hint() : b->text();
        if (kind == QAccessible::Description && b->accessibleDescription().isEmpty() &&
            !b->text().isEmpty())
            return b->hint();
        return QAccessibleWidget::text(kind);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.pressed = static_cast<const TLbButton*>(widget())->isDown();
        return s;
    }
    QStringList actionNames() const override {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        if (action == pressAction())
            static_cast<TLbButton*>(widget())->animateClick();
        else
            QAccessibleWidget::doAction(action);
    }
};

QAccessibleInterface* accessibleButtonFactory(const QString& className, QObject* object) {
    if (className == QLatin1String(TLbButton::staticMetaObject.className()))
        if (auto* button = qobject_cast<TLbButton*>(object))
            return new AccessibleButton(button);
    return nullptr;
}

} // namespace

TLbButton::TLbButton(QWidget* parent, const QString& objectName, const QRect& geometry,
                     const QPixmap& picture, const QColor& hoverColour)
    : QAbstractButton(parent), picture_(picture), hoverColour_(hoverColour) {
    setObjectName(objectName);
    setGeometry(geometry);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(accessibleButtonFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (!modalResult_)
            return;
        if (auto* dialog = qobject_cast<QDialog*>(window()))
            dialog->done(*modalResult_);
    });
}

void TLbButton::setHint(const QString& hint) {
    hint_ = hint;
    // A tool tip that looks like markup is rendered as such; escaped, it shows as typed.
    setToolTip(hint.isEmpty() ? QString() : Qt::convertFromPlainText(hint, Qt::WhiteSpaceNormal));
}

void TLbButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(0.35);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (isDown()) {
        p.setPen(look::Pressed.darker(120));
        p.setBrush(look::Pressed);
        p.drawRoundedRect(frame, 3, 3);
    } else if (hovered_) {
        p.setPen(hoverColour_.darker(130));
        p.setBrush(hoverColour_);
        p.drawRoundedRect(frame, 3, 3);
    } else if (!text().isEmpty()) {
        // Caption buttons keep a light frame so they read as buttons on the flat background.
        p.setPen(QColor(200, 198, 185));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(frame, 3, 3);
    }
    // Every button shows where the keyboard is, the picture-only ones too.
    if (hasFocus()) {
        p.setPen(QPen(look::Grey, 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(frame.adjusted(2, 2, -2, -2), 2, 2);
    }

    if (!picture_.isNull())
        p.drawPixmap(pictureRect(), picture_);
    if (text().isEmpty())
        return;
    p.setPen(isEnabled() ? look::Text : look::Grey);
    p.setFont(font());
    p.drawText(captionRoom(), Qt::AlignLeft | Qt::AlignVCenter, text());
}

// Enter and Return press the focused button as Space does (a QAbstractButton takes only Space),
// so no dialog's default handling sees them.
void TLbButton::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (!event->isAutoRepeat())
            animateClick();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

QRect TLbButton::pictureRect() const {
    if (picture_.isNull())
        return {};
    const QSize size = (QSizeF(picture_.size()) / picture_.devicePixelRatio()).toSize();
    // Centred without a caption; beside it, 6 pixels in from its side.
    const int left = text().isEmpty()  ? (width() - size.width()) / 2
                     : pictureOnRight_ ? width() - 6 - size.width()
                                       : 6;
    return {QPoint(left, (height() - size.height()) / 2), size};
}

QRect TLbButton::captionRoom() const {
    QRect room(6, 0, width() - 10, height());
    const QRect picture = pictureRect();
    if (picture.isNull())
        return room;
    if (pictureOnRight_)
        room.setRight(picture.left() - 6);
    else
        room.setLeft(picture.right() + 1 + 6);
    return room;
}

bool TLbButton::captionFits() const {
    return QFontMetrics(font()).horizontalAdvance(text()) <= captionRoom().width();
}

void TLbButton::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void TLbButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// A hidden window gets no leave event: the hover colour shows exactly while the pointer is over
// the button, so it is cleared on hiding and taken from the pointer's real place on showing.
void TLbButton::showEvent(QShowEvent* event) {
    hovered_ = rect().contains(mapFromGlobal(QCursor::pos()));
    QAbstractButton::showEvent(event);
}

void TLbButton::hideEvent(QHideEvent* event) {
    hovered_ = false;
    QAbstractButton::hideEvent(event);
}

} // namespace velmarix::gui
