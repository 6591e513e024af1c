#pragma once

#include <QString>

#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QWidget;

namespace velmarix::gui {

// The heading strip of the dialogs: full width, 69 high, the software code and the title line.
struct Heading {
    QWidget* strip;
    QLabel* L_SW_Code;
    QLabel* L_SW_Desc;
};
Heading makeHeading(QWidget* dialog, const QString& swCode);

// The button strip along a dialog's bottom edge, 40 high.
QWidget* makeButtonStrip(QWidget* dialog);

// A label in the base font and text colour at (left, top), sized to its text.
QLabel* dialogLabel(QWidget* parent, const char* name, int left, int top);
// A check box at (left, top); its text comes with setCheckBoxText.
QCheckBox* dialogCheckBox(QWidget* parent, const char* name, int left, int top);
// Sets a check box's text and sizes the box to it.
void setCheckBoxText(QCheckBox* box, const QString& text);

// What a screen reader says for the four octet edits of an address: the address's own text
// (its label, without a trailing colon) and which octet, "IP Address 2/4".
void nameOctets(const std::array<QLineEdit*, 4>& octets, const QString& address);

inline constexpr int HeadingHeight = 69;
inline constexpr int ButtonStripHeight = 40;

} // namespace velmarix::gui
