#pragma once

#include <QString>

class QLabel;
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

inline constexpr int HeadingHeight = 69;
inline constexpr int ButtonStripHeight = 40;

} // namespace velmarix::gui
