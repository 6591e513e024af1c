/*
 * Builds the parts the dialogs have in common: coloured strips at the top and bottom, labels,
 * check boxes and the spoken names of address edits. Parts are placed by fixed coordinates,
 * without a layout, and belong to the parent passed in. The strips read the dialog's size once, so
 * it must have its final size before they are made.
 */
#include "gui/DialogParts.h"

#include "gui/Look.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QWidget>

namespace velmarix::gui {

namespace {

QWidget* panel(QWidget* dialog, const QString& name, const QColor& colour) {
    auto* strip = new QWidget(dialog);
    strip->setObjectName(name);
    QPalette palette = strip->palette();
    palette.setColor(QPalette::Window, colour);
    strip->setPalette(palette);
    // A child widget doesn't paint its Window colour unless told to.
    strip->setAutoFillBackground(true);
    return strip;
}

} // namespace

Heading makeHeading(QWidget* dialog, const QString& swCode) {
    QWidget* strip = panel(dialog, QStringLiteral("P_Title"), look::HeadingStrip);
    strip->setGeometry(0, 0, dialog->width(), HeadingHeight);
    QLabel* code =
        look::placeLabel(strip, QStringLiteral("L_SW_Code"), 16, 8, look::codeFont(), look::Grey);
    look::setLabelText(code, swCode);
    // Left without text here; the caller fills it through the returned Heading.
    QLabel* desc =
        look::placeLabel(strip, QStringLiteral("L_SW_Desc"), 16, 42, look::boldFont(), look::Grey);
    return Heading{strip, code, desc};
}

QWidget* makeButtonStrip(QWidget* dialog) {
    QWidget* strip = panel(dialog, QStringLiteral("P_Button"), look::Background.darker(104));
    // In a dialog 300 high the strip starts at 260.
    strip->setGeometry(0, dialog->height() - ButtonStripHeight, dialog->width(), ButtonStripHeight);
    return strip;
}

QLabel* dialogLabel(QWidget* parent, const char* name, int left, int top) {
    return look::placeLabel(parent, QString::fromLatin1(name), left, top, look::baseFont(),
                            look::Text);
}

QCheckBox* dialogCheckBox(QWidget* parent, const char* name, int left, int top) {
    auto* box = new QCheckBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->move(left, top);
    return box;
}

void setCheckBoxText(QCheckBox* box, const QString& text) {
    box->setText(text);
    box->adjustSize();
}

void nameOctets(const std::array<QLineEdit*, 4>& octets, const QString& address) {
    QString name = address.trimmed();
    // Strips colons and the spaces around them, so "IP Address : " becomes "IP Address".
    while (name.endsWith(u':'))
        name = name.chopped(1).trimmed();
    for (int i = 0; i < 4; ++i)
        octets[i]->setAccessibleName(QStringLiteral("%1 %2/4").arg(name).arg(i + 1));
}

} // namespace velmarix::gui
