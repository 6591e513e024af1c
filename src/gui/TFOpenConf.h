// The "Open Configuration" window (Step 1's "Open Configuration"): choose a configuration.
#pragma once

#include "gui/DialogParts.h"

#include <QDialog>

class QLabel;
class QListWidget;

namespace velmarix {
struct ProgramState;
}

namespace velmarix::gui {

class TLbButton;

// Open Configuration: the configuration folders in the file system's order; OK returns the
// chosen name in Name_Conf.
class TFOpenConf : public QDialog {
    Q_OBJECT
public:
    TFOpenConf(QWidget* parent, ProgramState& state);

    void Set_Lang();
    // Rebuilds the list from the disk and preselects the active configuration.
    void FormShow();
    void ListBox1Click();

    QString Name_Conf;
    QListWidget* ListBox1;
    TLbButton* Btn_OK;
    TLbButton* Btn_Cancel;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The list fills the window between the heading and the button strip.
    void placeControls();

    ProgramState& state_;
    Heading heading_;
    QLabel* Label1;
    QWidget* buttonStrip_;
};

} // namespace velmarix::gui
