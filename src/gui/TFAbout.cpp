/*
 * Builds the About dialog once and refills its variable texts on every show. The constructor
 * places the fixed captions and leaves empty labels beside them; showEvent runs FormShow, which
 * reads the current ProgramState and the build constants into those labels and sets the window
 * height to suit the data folder line. The logo and the underlined host name both lead to
 * Label4Click, which hands the home page to the UrlOpener. The state and the opener are held by
 * reference, so both must outlive the dialog.
 */
#include "gui/TFAbout.h"

#include <QDir>

#include "common/BuildSettings.h"
#include "gui/ButtonPictures.h"
#include "gui/ClickableLabel.h"
#include "gui/Look.h"
#include "gui/TLbButton.h"
#include "platform/UrlOpener.h"
#include "session/ProgramState.h"
#include "versioncheck/VersionCheck.h"

#include <QLabel>

namespace velmarix::gui {

namespace {

QLabel* fixedLabel(QWidget* parent, const char* name, int left, int top, const QString& text,
                   const QFont& font = look::baseFont()) {
    QLabel* label =
        look::placeLabel(parent, QString::fromLatin1(name), left, top, font, look::Text);
    look::setLabelText(label, text);
    return label;
}

} // namespace

TFAbout::TFAbout(QWidget* parent, const ProgramState& state, platform::UrlOpener& urlOpener)
    : QDialog(parent), state_(state), urlOpener_(urlOpener) {
    setObjectName(QStringLiteral("TFAbout"));
    look::applyWindowLook(this);
    look::fixWindow(this, 406, 148);
    setWindowTitle(QStringLiteral("About..."));

    Image2 = new ClickableLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(32, 24, 81, 81);
    Image2->setPixmap(drawPicture(Picture::Logo, 81));
    Image2->setScaledContents(true);

    QFont title = look::boldFont();
    title.setPixelSize(13);
    fixedLabel(this, "Label1", 128, 24, QStringLiteral("Software Velmarix "), title);
    Label2 = fixedLabel(this, "Label2", 128, 39, QString());
    fixedLabel(this, "Label6", 128, 62, QStringLiteral("Software Code : "));
    Label9 = fixedLabel(this, "Label9", 240, 62, QString());
    fixedLabel(this, "Label3", 128, 77, QStringLiteral("Version :"));
    Label10 = fixedLabel(this, "Label10", 240, 77, QString());
    fixedLabel(this, "Label8", 128, 93, QStringLiteral("Document Code :"));
    Label12 = fixedLabel(this, "Label12", 240, 93, QString());

    Label4 = new ClickableLabel(this);
    Label4->setObjectName(QStringLiteral("Label4"));
    QFont link = look::baseFont();
    link.setUnderline(true);
    Label4->setFont(link);
    QPalette palette = Label4->palette();
    palette.setColor(QPalette::WindowText, look::Link);
    Label4->setPalette(palette);
    Label4->move(297, 131);
    // Only the visible text comes from Maker_Web_Host; a click opens what homePageUrl returns.
    look::setLabelText(Label4, QString::fromLatin1(build::Maker_Web_Host));

    // At top 152 this label lies below the window height of 148 set above, so it can be seen only
    // in the taller window that FormShow sets.
    L_Data_Folder = fixedLabel(this, "L_Data_Folder", 32, 152, QString());
    L_Data_Folder->hide();

    LbButton1 = new TLbButton(this, QStringLiteral("LbButton1"), QRect(32, 115, 81, 22), QPixmap());
    LbButton1->setText(QStringLiteral("OK"));
    LbButton1->setModalResult(QDialog::Accepted);

    connect(Image2, &ClickableLabel::clicked, this, &TFAbout::Label4Click);
    connect(Label4, &ClickableLabel::clicked, this, &TFAbout::Label4Click);
}

void TFAbout::FormShow() {
    look::setLabelText(Label2, state_.SW_Desc);
    look::setLabelText(Label9, state_.SW_Code);
    look::setLabelText(Label10, QString::fromLatin1(build::Version_Text));
    look::setLabelText(Label12, QString::fromLatin1(build::Document_Code));
    // Equal folders mean that the data lies beside the program, and the line is left out. Both
    // outcomes set visibility and height, so the result does not depend on the previous show.
    const bool portable = state_.Dir_Data == state_.Dir_Program;
    if (portable) {
        L_Data_Folder->hide();
        setFixedSize(406, 148);
        return;
    }
    // A long path keeps its start and its end.
    const QString line =
        QStringLiteral("Data folder : ") + QDir::toNativeSeparators(state_.Dir_Data);
    // The text may take 342 pixels: the 406 of the window less a margin of 32 on each side.
    look::setLabelText(L_Data_Folder, L_Data_Folder->fontMetrics().elidedText(line, Qt::ElideMiddle,
                                                                              406 - 2 * 32));
    L_Data_Folder->show();
    setFixedSize(406, 176);
}

void TFAbout::showEvent(QShowEvent* event) {
    FormShow();
    QDialog::showEvent(event);
}

void TFAbout::Label4Click() {
    urlOpener_.open(QUrl(homePageUrl()));
}

} // namespace velmarix::gui
