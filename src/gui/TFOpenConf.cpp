/*
 * Lets the user pick one of the existing project folders and leaves the choice in Name_Conf. Each
 * show rebuilds the list through FormShow; after that, clicks and keyboard moves both run
 * ListBox1Click, which copies the text of the current row. A double click accepts just as OK does.
 * The active project is not changed here: the caller reads Name_Conf and acts on it. placeControls
 * lays out the window at construction and again on each resize.
 */
#include "gui/TFOpenConf.h"

#include "gui/ButtonPictures.h"
#include "gui/Look.h"
#include "gui/TLbButton.h"
#include "localisation/TextIds.h"
#include "projects/ProjectFolders.h"
#include "session/ProgramState.h"

#include <QLabel>
#include <QListWidget>

namespace velmarix::gui {

TFOpenConf::TFOpenConf(QWidget* parent, ProgramState& state) : QDialog(parent), state_(state) {
    setObjectName(QStringLiteral("TFOpenConf"));
    look::applyWindowLook(this);
    look::closeBoxOnly(this);
    resize(377, 351);
    setMinimumSize(300, 220);
    look::centreOnScreen(this);
    heading_ = makeHeading(this, state_.SW_Code);

    Label1 = look::placeLabel(this, QStringLiteral("Label1"), 16, 70, look::baseFont(), look::Text);
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    connect(ListBox1, &QListWidget::itemClicked, this, &TFOpenConf::ListBox1Click);
    // The arrow keys move the current row without a click, so this signal is needed besides
    // itemClicked.
    connect(ListBox1, &QListWidget::currentRowChanged, this, &TFOpenConf::ListBox1Click);
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, &QDialog::accept);

    buttonStrip_ = makeButtonStrip(this);
    Btn_OK = new TLbButton(buttonStrip_, QStringLiteral("Btn_OK"), QRect(0, 6, 110, 28),
                           drawPicture(Picture::Ok, 16));
    Btn_Cancel = new TLbButton(buttonStrip_, QStringLiteral("Btn_Cancel"), QRect(0, 6, 110, 28),
                               drawPicture(Picture::Cancel, 16));
    Btn_OK->setModalResult(QDialog::Accepted);
    Btn_Cancel->setModalResult(QDialog::Rejected);
    placeControls();
    Set_Lang();
}

void TFOpenConf::Set_Lang() {
    const LangStrings& t = state_.Lang_Strings;
    setWindowTitle(t.text(text::OpenConfCaption));
    look::setLabelText(heading_.L_SW_Desc, t.text(text::OpenConfTitle));
    look::setLabelText(Label1, t.text(text::OpenConfLabel));
    Btn_OK->setText(t.text(text::OpenConfOk));
    Btn_Cancel->setText(t.text(text::OpenConfCancel));
}

void TFOpenConf::FormShow() {
    const QStringList names = Load_Existing_Configuration(state_.Dir_Projects);
    {
        // Without the blocker, clearing and refilling could run ListBox1Click in the middle of the
        // rebuild.
        const QSignalBlocker blocker(ListBox1);
        ListBox1->clear();
        ListBox1->addItems(names);
    }
    const int found = Search_Open_Conf(names, state_.Project_Name);
    // If the active project is not in the list, the first row is taken; an empty list gives -1,
    // which selects no row.
    const int selected = found >= 0 ? found : (names.isEmpty() ? -1 : 0);
    ListBox1->setCurrentRow(selected);
    // Set directly because ListBox1Click ignores a missing item: with an empty list, Name_Conf
    // would otherwise keep the name from an earlier opening.
    Name_Conf = selected >= 0 ? names[selected] : QString();
    ListBox1->setFocus();
}

void TFOpenConf::ListBox1Click() {
    const QListWidgetItem* item = ListBox1->currentItem();
    if (item)
        Name_Conf = item->text();
}

void TFOpenConf::showEvent(QShowEvent* event) {
    FormShow();
    QDialog::showEvent(event);
}

void TFOpenConf::resizeEvent(QResizeEvent* event) {
    placeControls();
    QDialog::resizeEvent(event);
}

void TFOpenConf::placeControls() {
    const int w = width();
    const int h = height();
    heading_.strip->setGeometry(0, 0, w, HeadingHeight);
    buttonStrip_->setGeometry(0, h - ButtonStripHeight, w, ButtonStripHeight);
    // Both buttons keep to the right edge; the list fills what lies between.
    Btn_Cancel->move(w - 16 - 110, 6);
    // At the initial width of 377 Cancel stands at 251 and OK at 133, with 8 pixels between them;
    // at the minimum of 300 OK still starts at 56.
    Btn_OK->move(w - 16 - 110 - 8 - 110, 6);
    ListBox1->setGeometry(16, 94, w - 32, h - ButtonStripHeight - 6 - 94);
}

} // namespace velmarix::gui
