// The "Create New Configuration" window (Step 1's "New Configuration"): name a new configuration.
#pragma once

#include "gui/DialogParts.h"

#include <QDialog>

class QLabel;
class QLineEdit;

namespace velmarix {
struct ProgramState;
}

namespace velmarix::gui {

class Prompts;
class TLbButton;

// Create New Configuration: a name, checked and made into a configuration folder with its bin
// folder, which becomes the active configuration.
class TFNew_Project : public QDialog {
    Q_OBJECT
public:
    TFNew_Project(QWidget* parent, ProgramState& state, Prompts& prompts);

    void Set_Lang();
    // Resets the dialog for an opening.
    void FormShow();
    void Btn_OKClick();

    QLineEdit* E_New_Proj;
    TLbButton* Btn_OK;
    TLbButton* Btn_Cancel;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ProgramState& state_;
    Prompts& prompts_;
    Heading heading_;
    QLabel* Label1;
};

} // namespace velmarix::gui
