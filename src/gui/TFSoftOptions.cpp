/*
 * Lets the user choose the program's language and its internet options. FormShow copies the stored
 * settings into the controls, and Btn_OKClick stores them back. A language takes effect earlier:
 * LangClick loads it at once so that the windows change, and switched_ tells done() to load the
 * stored one again if the dialog is not accepted. The languages are shown six at a time, with
 * Show_Page picking the part of SL_Languages that the slots stand for. opening_ and checking_ tie
 * the late answer of an update check to the opening it was asked in.
 */
#include "gui/TFSoftOptions.h"

#include "common/Paths.h"
#include "common/RegularFile.h"
#include "gui/ButtonPictures.h"
#include "gui/ClickableLabel.h"
#include "gui/Look.h"
#include "gui/Prompts.h"
#include "gui/TLbButton.h"
#include "gui/UpdateChecker.h"
#include "localisation/FlagPicture.h"
#include "localisation/Language.h"
#include "localisation/TextIds.h"
#include "platform/UrlOpener.h"
#include "session/ProgramState.h"
#include "session/Session.h"
#include "versioncheck/VersionCheck.h"

#include <QBitmap>
#include <QCheckBox>
#include <QCollator>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPixmap>
#include <QTabWidget>
#include <QUrl>

#include <algorithm>

namespace velmarix::gui {

namespace {

constexpr qint64 kMaxFlagFileBytes = 1 << 20;
const QString kDefaultFlag = QStringLiteral("DefaultFlag");

// Slots fill the left column from the top, then the right one. Each label starts 16 below the top
// of its picture, as in 40 and 56.
constexpr QPoint kPictureAt[6] = {{24, 40}, {26, 94}, {24, 148}, {254, 40}, {254, 94}, {254, 148}};
constexpr QPoint kLabelAt[6] = {{80, 56}, {80, 110}, {80, 164}, {310, 56}, {310, 110}, {310, 164}};

} // namespace

TFSoftOptions::TFSoftOptions(QWidget* parent, ProgramState& state, Prompts& prompts,
                             UpdateChecker& checker, platform::UrlOpener& urlOpener,
                             MainWindowHooks hooks)
    : QDialog(parent), state_(state), prompts_(prompts), checker_(checker), urlOpener_(urlOpener),
      hooks_(std::move(hooks)) {
    setObjectName(QStringLiteral("TFSoftOptions"));
    FormCreate();
}

void TFSoftOptions::FormCreate() {
    look::applyWindowLook(this);
    look::fixWindow(this, ClientWidth, ClientHeight);
    heading_ = makeHeading(this, state_.SW_Code);

    PC_Options = new QTabWidget(this);
    PC_Options->setObjectName(QStringLiteral("PC_Options"));
    PC_Options->setGeometry(0, HeadingHeight, ClientWidth, 264);
    TS_Language = new QWidget;
    TS_Language->setObjectName(QStringLiteral("TS_Language"));
    TS_Con_Options = new QWidget;
    TS_Con_Options->setObjectName(QStringLiteral("TS_Con_Options"));
    PC_Options->addTab(TS_Language, QString());
    PC_Options->addTab(TS_Con_Options, QString());

    L_Sel_Lang = dialogLabel(TS_Language, "L_Sel_Lang", 12, 11);
    // The array index runs from 0, while the object names and LangClick count slots from 1. k is
    // captured by value, so each slot keeps its own number after the loop.
    for (int k = 0; k < 6; ++k) {
        I_L[k] = new ClickableLabel(TS_Language);
        I_L[k]->setObjectName(QStringLiteral("I_L%1").arg(k + 1));
        I_L[k]->setGeometry(QRect(kPictureAt[k], QSize(48, 48)));
        I_L[k]->setAlignment(Qt::AlignCenter);
        L_L[k] = new ClickableLabel(TS_Language);
        L_L[k]->setObjectName(QStringLiteral("L_L%1").arg(k + 1));
        L_L[k]->move(kLabelAt[k]);
        L_L[k]->setFont(look::baseFont());
        // The names are the page's keyboard stops (Tab, or the arrow keys among them); the flag
        // beside each is the same choice for the mouse.
        L_L[k]->setFocusPolicy(Qt::StrongFocus);
        L_L[k]->installEventFilter(this);
        connect(I_L[k], &ClickableLabel::clicked, this, [this, k] { LangClick(k + 1); });
        connect(L_L[k], &ClickableLabel::clicked, this, [this, k] { LangClick(k + 1); });
    }
    L_Page_Lang = dialogLabel(TS_Language, "L_Page_Lang", 220, 212);
    Btn_Prev = new TLbButton(TS_Language, QStringLiteral("Btn_Prev"), QRect(12, 204, 110, 28),
                             drawPicture(Picture::Previous, 16));
    Btn_Next = new TLbButton(TS_Language, QStringLiteral("Btn_Next"), QRect(379, 205, 110, 28),
                             drawPicture(Picture::Next, 16));
    Btn_Next->setPictureOnRight(true);
    connect(Btn_Prev, &TLbButton::clicked, this, [this] { Btn_NextClick(Btn_Prev); });
    connect(Btn_Next, &TLbButton::clicked, this, [this] { Btn_NextClick(Btn_Next); });

    CB_En_Con = dialogCheckBox(TS_Con_Options, "CB_En_Con", 12, 16);
    CB_Update = dialogCheckBox(TS_Con_Options, "CB_Update", 36, 47);
    Btn_Check_Update =
        new TLbButton(TS_Con_Options, QStringLiteral("Btn_Check_Update"), QRect(36, 78, 204, 28),
                      drawPicture(Picture::UpdateDevice, 16));
    LL_Check_Update = new QLabel(TS_Con_Options);
    LL_Check_Update->setObjectName(QStringLiteral("LL_Check_Update"));
    LL_Check_Update->move(40, 120);
    LL_Check_Update->setFont(look::baseFont());
    LL_Check_Update->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    connect(LL_Check_Update, &QLabel::linkActivated, this,
            [this](const QString& link) { urlOpener_.open(QUrl(link)); });
    // clicked is sent for the user's clicks and not by setChecked, so FormShow has to call
    // Update_CheckBox itself after setting the boxes.
    connect(CB_En_Con, &QCheckBox::clicked, this, &TFSoftOptions::Update_CheckBox);
    connect(CB_Update, &QCheckBox::clicked, this, &TFSoftOptions::Update_CheckBox);
    connect(Btn_Check_Update, &TLbButton::clicked, this, &TFSoftOptions::Btn_Check_UpdateClick);

    QWidget* buttonStrip = makeButtonStrip(this);
    Btn_OK = new TLbButton(buttonStrip, QStringLiteral("Btn_OK"), QRect(16, 6, 110, 28),
                           drawPicture(Picture::Ok, 16));
    Btn_Cancel = new TLbButton(buttonStrip, QStringLiteral("Btn_Cancel"), QRect(134, 6, 110, 28),
                               drawPicture(Picture::Cancel, 16));
    Btn_Cancel->setModalResult(QDialog::Rejected);
    connect(Btn_OK, &TLbButton::clicked, this, &TFSoftOptions::Btn_OKClick);
    Set_Lang();
}

void TFSoftOptions::Set_Lang() {
    const LangStrings& t = state_.Lang_Strings;
    setWindowTitle(t.text(text::OptionsCaption));
    look::setLabelText(heading_.L_SW_Desc, t.text(text::OptionsTitle));
    PC_Options->setTabText(0, t.text(text::OptionsLanguageTab));
    PC_Options->setTabText(1, t.text(text::OptionsConnectionTab));
    look::setLabelText(L_Sel_Lang, t.text(text::SelectedLanguage));
    // Only a placeholder, as Set_Lang does not look at the page on show. Update_Lang_Page and
    // LangClick write the real numbers, and they also add the language name to L_Sel_Lang.
    look::setLabelText(L_Page_Lang, pageLineFor(1, 1));
    Btn_Prev->setText(t.text(text::PagePrevious));
    Btn_Next->setText(t.text(text::PageNext));
    setCheckBoxText(CB_En_Con, t.text(text::EnableInternet));
    setCheckBoxText(CB_Update, t.text(text::CheckUpdateAtStart));
    Btn_Check_Update->setText(t.text(text::CheckUpdateNow));
    Btn_OK->setText(t.text(text::OptionsOk));
    Btn_Cancel->setText(t.text(text::OptionsCancel));
}

// The pieces are joined without spaces, so the translated words have to bring their own.
QString TFSoftOptions::pageLineFor(int page, int pages) const {
    const LangStrings& t = state_.Lang_Strings;
    return t.text(text::PageWord) + QString::number(page) + t.text(text::PageOf) +
           QString::number(pages);
}

// Starts an opening from the stored settings. The new opening_ number makes an answer still under
// way for an earlier opening stale, yet checking_ is left alone, so the check button stays
// disabled until that answer has come.
void TFSoftOptions::FormShow() {
    ++opening_;
    switched_ = false;
    Language_In_Use = state_.Language_Name;
    Create_Lang_List();
    LL_Check_Update->hide();
    PC_Options->setCurrentWidget(TS_Language);
    CB_En_Con->setChecked(state_.Enable_Internet);
    CB_Update->setChecked(state_.Enable_Update);
    Update_CheckBox();
}

void TFSoftOptions::Create_Lang_List() {
    // The user's languages and the shipped ones, each once: the files Load_Language takes.
    SL_Languages = languageFileNames(state_.languageFolders());
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(
        SL_Languages.begin(), SL_Languages.end(),
        [&collator](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    Show_Page = 1;
    Update_Lang_Page(1);
}

// Draws one page but does not store its number; callers keep Show_Page in step.
void TFSoftOptions::Update_Lang_Page(int Num_Page) {
    const int pages = pageCount();
    look::setLabelText(L_Sel_Lang,
                       state_.Lang_Strings.text(text::SelectedLanguage) + Language_In_Use);
    look::setLabelText(L_Page_Lang, pageLineFor(Num_Page, pages));
    Btn_Prev->setVisible(Num_Page != 1);
    Btn_Next->setVisible(Num_Page != pages);
    // What is left from this page on, limited to the six slots: with 8 languages page 1 gives 8,
    // cut to 6, and page 2 gives 8 - 6 = 2. An empty list gives 0 and hides all the slots.
    const int shown = std::clamp(static_cast<int>(SL_Languages.size()) - (Num_Page - 1) * 6, 0, 6);
    for (int k = 0; k < 6; ++k) {
        const bool visible = k < shown;
        L_L[k]->setVisible(visible);
        I_L[k]->setVisible(visible);
        if (!visible)
            continue;
        // Dropping the last four characters takes the extension off the file name and leaves the
        // language name, which is also the base name of its flag.
        const QString name = SL_Languages[(Num_Page - 1) * 6 + k].chopped(4);
        // A file name is shown as it is, never as markup.
        L_L[k]->setTextFormat(Qt::PlainText);
        L_L[k]->setText(name);
        L_L[k]->adjustSize();
        const QPixmap flag = flagOf(name);
        I_L[k]->setPixmap(flag);
        I_L[k]->setAccessibleName(name);
        I_L[k]->setVisible(!flag.isNull());
    }
}

// The picture name is the outer loop, so the language's own flag in any folder comes before the
// default flag in the first. A picture that is missing, unreadable or not accepted just moves the
// search on; a null pixmap is returned when no candidate is left.
QPixmap TFSoftOptions::flagOf(const QString& name) const {
    QStringList candidates;
    for (const QString& picture : {name, kDefaultFlag})
        for (const QString& folder : state_.languageFolders())
            candidates << joinPath(folder, picture + QStringLiteral(".bmp"));
    for (const QString& path : std::as_const(candidates)) {
        if (!QFileInfo::exists(path))
            continue;
        // Read as any outside file: a FIFO or a huge file is refused, never waited on. A few
        // bytes can declare a picture of gigapixels, so the header's size is checked before
        // anything is decoded, and the bytes are decoded as the BMP they claim to be.
        QByteArray bytes;
        QPixmap flag;
        if (!readRegularFile(path, kMaxFlagFileBytes, bytes).ok() || !isFlagPicture(bytes) ||
            !flag.loadFromData(bytes, "BMP"))
            continue;
        // The aspect ratio is kept, so 96 by 64 becomes 48 by 32, and the label centres it in its
        // square.
        flag = flag.scaled(48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // A picture shown transparent: the colour of its bottom-left pixel lets the page through.
        const QImage image = flag.toImage();
        flag.setMask(QBitmap::fromImage(
            image.createMaskFromColor(image.pixel(0, image.height() - 1), Qt::MaskInColor)));
        return flag;
    }
    return {};
}

void TFSoftOptions::Btn_NextClick(QObject* sender) {
    if (sender == Btn_Next && pageCount() >= Show_Page + 1)
        ++Show_Page;
    else if (sender == Btn_Prev && Show_Page >= 2)
        --Show_Page;
    Update_Lang_Page(Show_Page);
}

void TFSoftOptions::LangClick(int slot) {
    // Slot 3 on page 2 gives (2 - 1) * 6 + 3 - 1 = 8, the ninth language. The test below also
    // turns away slots that a part-filled last page leaves empty.
    const qsizetype entry = (Show_Page - 1) * 6 + slot - 1;
    if (slot < 1 || slot > 6 || entry >= SL_Languages.size())
        return;
    const QString name = SL_Languages[entry].chopped(4);
    const LangStrings& t = state_.Lang_Strings;
    if (!prompts_.question(this, t.text(text::AskLanguageFrom) + Language_In_Use +
                                     t.text(text::AskLanguageTo) + name +
                                     t.text(text::AskLanguageEnd)))
        return;
    Language_In_Use = name;
    // The texts change now, Qt's own words with them; the stored language only with OK.
    const QString stored = state_.Language_Name;
    // Load_Language is handed only state_, so the new name stands there while the texts load and
    // the hook runs. The stored name is put back afterwards, because done() reloads by it and only
    // OK may replace it.
    state_.Language_Name = name;
    Load_Language(state_);
    switched_ = true;
    hooks_.changeLanguage();
    state_.Language_Name = stored;
    look::setLabelText(L_Sel_Lang,
                       state_.Lang_Strings.text(text::SelectedLanguage) + Language_In_Use);
    look::setLabelText(L_Page_Lang, pageLineFor(Show_Page, pageCount()));
}

// The arrow keys move among the language names of the page as Tab does.
bool TFSoftOptions::eventFilter(QObject* watched, QEvent* event) {
    // The cast to QKeyEvent below is valid only for key events, so other types leave first.
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto at = std::find(L_L.begin(), L_L.end(), watched);
    const int key = static_cast<QKeyEvent*>(event)->key();
    const int step = key == Qt::Key_Right || key == Qt::Key_Down ? 1
                     : key == Qt::Key_Left || key == Qt::Key_Up  ? -1
                                                                 : 0;
    if (at == L_L.end() || step == 0)
        return QDialog::eventFilter(watched, event);
    // Walks from the focused name in the arrow's direction and skips hidden slots. There is no
    // wrapping: at either end the focus stays, and the key is still consumed. From the fourth
    // slot, Left leads to the third, at the foot of the left column.
    for (auto k = (at - L_L.begin()) + step; k >= 0 && k < static_cast<int>(L_L.size()); k += step)
        if (L_L[k]->isVisible()) {
            L_L[k]->setFocus(Qt::TabFocusReason);
            break;
        }
    return true;
}

void TFSoftOptions::Update_CheckBox() {
    // Disabling the box does not clear its tick, so the choice survives switching the internet off
    // and on, and OK stores it as it stands.
    CB_Update->setEnabled(CB_En_Con->isChecked());
    Btn_Check_Update->setEnabled(CB_En_Con->isChecked() && CB_Update->isChecked() && !checking_);
}

void TFSoftOptions::Btn_OKClick() {
    state_.Language_Name = Language_In_Use;
    state_.Enable_Internet = CB_En_Con->isChecked();
    state_.Enable_Update = CB_Update->isChecked();
    // Called after the settings are stored, so that the hook can work from the new values.
    hooks_.setUpdateTimer();
    switched_ = false;
    accept();
}

// accept() and reject() both end up here, so leaving with Escape or by closing the window undoes a
// trial too. state_ still holds the stored name at this point, as LangClick put it back.
void TFSoftOptions::done(int result) {
    // A language tried and then not kept: the windows go back to the stored language.
    if (result != QDialog::Accepted && switched_) {
        switched_ = false;
        Load_Language(state_);
        hooks_.changeLanguage();
    }
    QDialog::done(result);
}

void TFSoftOptions::Btn_Check_UpdateClick() {
    if (checking_)
        return;
    checking_ = true;
    Update_CheckBox();
    // Copied into the callback to be compared when the answer comes: asked in opening 3 and
    // answered in opening 4, it is dropped without a message or versionChecked.
    const unsigned opening = opening_;
    checker_.checkForNewerVersion(this, [this, opening](bool newer) {
        // Cleared before the test for a stale answer; otherwise a dropped answer would leave the
        // button disabled.
        checking_ = false;
        Update_CheckBox();
        if (opening != opening_)
            return; // asked before the dialog was closed and opened again
        const LangStrings& t = state_.Lang_Strings;
        if (newer) {
            // The link needs rich text, so the translated words are escaped to keep special
            // characters in them from being read as markup.
            LL_Check_Update->setTextFormat(Qt::RichText);
            LL_Check_Update->setText(
                QStringLiteral("<a href=\"%1\">%2</a>")
                    .arg(downloadPageUrl(), t.text(text::NewVersionAvailable).toHtmlEscaped()));
        } else {
            LL_Check_Update->setTextFormat(Qt::PlainText);
            LL_Check_Update->setText(t.text(text::NoUpdateAvailable));
        }
        LL_Check_Update->adjustSize();
        LL_Check_Update->show();
        emit versionChecked();
    });
}

void TFSoftOptions::showEvent(QShowEvent* event) {
    FormShow();
    QDialog::showEvent(event);
}

} // namespace velmarix::gui
