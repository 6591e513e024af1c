// The "About..." window (the Information button): the version and the maker's home page.
#pragma once

#include "platform/UrlOpener.h"

#include <QDialog>

class QLabel;

namespace velmarix {
struct ProgramState;
}

namespace velmarix::gui {

class ClickableLabel;
class TLbButton;

// The About box: fixed English texts (not translated) and the link to the maker's home page.
class TFAbout : public QDialog {
    Q_OBJECT
public:
    TFAbout(QWidget* parent, const ProgramState& state, platform::UrlOpener& urlOpener);

    void FormShow();
    void Label4Click();

    ClickableLabel* Image2;
    ClickableLabel* Label4;
    TLbButton* LbButton1;

    // Only for a system install: where the user's files are (the program folder otherwise).
    QLabel* L_Data_Folder;

protected:
    void showEvent(QShowEvent* event) override;

private:
    const ProgramState& state_;
    platform::UrlOpener& urlOpener_;
    QLabel* Label2;
    QLabel* Label9;
    QLabel* Label10;
    QLabel* Label12;
};

} // namespace velmarix::gui
