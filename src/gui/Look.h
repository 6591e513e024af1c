#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QPalette;
class QWidget;

// The look every window shares, set in one place.
namespace velmarix::gui::look {

inline const QColor Background{248, 247, 237};
inline const QColor Text{51, 51, 51};
inline const QColor Grey{128, 128, 128};
inline const QColor HeadingStrip{255, 255, 255};
inline const QColor HoverYellow{255, 255, 153};
inline const QColor HoverSkyBlue{166, 202, 240};
inline const QColor Pressed{255, 128, 0};
inline const QColor Link{0, 0, 255};

// Verdana 11 pixels (the system's fallback where Verdana is missing).
QFont baseFont();
QFont boldFont();
QFont codeFont(); // the software code in the headings: Verdana 32 pixels

// The look's own colour for every role of every group. The windows are drawn light with dark
// text; a system theme (a dark one, say) must change none of it, or fields turn dark inside a
// light dialog and text dark on dark.
QPalette palette();
// Gives the application the look's palette, so every window it opens has it: message boxes and
// Qt's own dialogs too, which are windows of their own and take nothing from their parent.
void applyApplicationLook();
// The look's palette and font for a window, its background filled.
void applyWindowLook(QWidget* window);
// A title bar with only the close box: no minimise or maximise box.
void closeBoxOnly(QWidget* window);
// A fixed-size window with only the close box, centred on the screen.
void fixWindow(QWidget* window, int clientWidth, int clientHeight);
void centreOnScreen(QWidget* window);

// A label at (left, top) sized to its text.
QLabel* placeLabel(QWidget* parent, const QString& objectName, int left, int top, const QFont& font,
                   const QColor& colour);
// Sets a label's text, shown as plain text, and sizes it to fit.
void setLabelText(QLabel* label, const QString& text);

} // namespace velmarix::gui::look
