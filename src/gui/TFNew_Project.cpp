/*
 * Asks for a name and turns it into a new configuration. Showing the window empties the name
 * field; the OK button and the Enter keys both run Btn_OKClick, which creates the configuration
 * through the write recorder and only then makes it the active one and closes with accept(). When
 * creation fails, the reason is shown and the window stays open.
 */
#include "gui/TFNew_Project.h"

#include "fleet/RecordedWrites.h"
#include "gui/ButtonPictures.h"
#include "gui/Look.h"
#include "gui/Prompts.h"
#include "gui/TLbButton.h"
#include "localisation/TextIds.h"
#include "projects/ProjectFolders.h"
#include "session/ProgramState.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace velmarix::gui {

TFNew_Project::TFNew_Project(QWidget* parent, ProgramState& state, Prompts& prompts)
    : QDialog(parent), state_(state), prompts_(prompts) {
    setObjectName(QStringLiteral("TFNew_Project"));
    look::applyWindowLook(this);
    look::fixWindow(this, 331, 162);
    heading_ = makeHeading(this, state_.SW_Code);

    Label1 = look::placeLabel(this, QStringLiteral("Label1"), 16, 70, look::baseFont(), look::Text);
    E_New_Proj = new QLineEdit(this);
    E_New_Proj->setObjectName(QStringLiteral("E_New_Proj"));
    E_New_Proj->setGeometry(16, 94, 297, 21);
    E_New_Proj->installEventFilter(this);

    QWidget* strip = makeButtonStrip(this);
    Btn_OK = new TLbButton(strip, QStringLiteral("Btn_OK"), QRect(85, 6, 110, 28),
                           drawPicture(Picture::Ok, 16));
    Btn_Cancel = new TLbButton(strip, QStringLiteral("Btn_Cancel"), QRect(203, 6, 110, 28),
                               drawPicture(Picture::Cancel, 16));
    // Cancel is given a result to close with, while OK has none: it accepts the dialog only from
    // Btn_OKClick, once the configuration exists.
    Btn_Cancel->setModalResult(QDialog::Rejected);
    connect(Btn_OK, &TLbButton::clicked, this, &TFNew_Project::Btn_OKClick);
    Set_Lang();
}

void TFNew_Project::Set_Lang() {
    const LangStrings& t = state_.Lang_Strings;
    setWindowTitle(t.text(text::NewProjectCaption));
    look::setLabelText(heading_.L_SW_Desc, t.text(text::NewProjectTitle));
    look::setLabelText(Label1, t.text(text::NewProjectLabel));
    Btn_OK->setText(t.text(text::NewProjectOk));
    Btn_Cancel->setText(t.text(text::NewProjectCancel));
}

void TFNew_Project::FormShow() {
    E_New_Proj->clear();
    E_New_Proj->setFocus();
}

void TFNew_Project::showEvent(QShowEvent* event) {
    FormShow();
    QDialog::showEvent(event);
}

bool TFNew_Project::eventFilter(QObject* watched, QEvent* event) {
    // Enter in the name field is the OK button; it must not reach the dialog's default handling.
    if (watched == E_New_Proj && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Return is the main key and Enter the one on the keypad, so both are tested.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Btn_OKClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFNew_Project::Btn_OKClick() {
    const QString name = E_New_Proj->text();
    // Recorded in the history before it is made, as velmarix-cli new records it.
    const fleet::WriteRecorder recorder{state_.Dir_Data, QStringLiteral("Velmarix"),
                                        state_.Lang_Strings};
    // The name goes on exactly as typed, without trimming. On failure the text stays in the field,
    // ready to be corrected, and the active project is untouched.
    if (const Status created =
            fleet::createRecordedConfiguration(recorder, state_.Dir_Projects, name);
        !created.ok()) {
        prompts_.error(this, messageOf(created, state_.Lang_Strings));
        return;
    }
    // Set before accept(), so a caller waiting on the dialog finds the new configuration active
    // when it returns.
    state_.setActiveProject(name);
    accept();
}

} // namespace velmarix::gui
