#include "gui/TFBootTCP.h"

#include "common/BuildSettings.h"
#include "common/Ipv4Text.h"
#include "devicelink/UpdaterCall.h"
#include "gui/ButtonPictures.h"
#include "gui/Look.h"
#include "gui/OctetEditChain.h"
#include "gui/PingRun.h"
#include "gui/Prompts.h"
#include "gui/TLbButton.h"
#include "localisation/TextIds.h"
#include "session/ProgramState.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>

namespace velmarix::gui {

namespace {

// The device's name as the address line shows it.
const QString kDeviceName = QString::fromLatin1(build::Order_Code);

const QColor kFoundGreen{0, 128, 0};
const QColor kNotFoundRed{255, 0, 0};

// The initial 0 lets the four edits join to a complete address before anything is typed or loaded.
// The edits are 45 wide and start 56 apart: the first ends at 80, its dot stands at 83 and the
// second starts at 91.
QLineEdit* octetEdit(QWidget* parent, int number, int left) {
    auto* edit = new QLineEdit(QStringLiteral("0"), parent);
    edit->setObjectName(QStringLiteral("E_IP%1").arg(number));
    edit->setGeometry(left, 97, 45, 21);
    return edit;
}

} // namespace

TFBootTCP::TFBootTCP(QWidget* parent, ProgramState& state, Prompts& prompts,
                     StartProgram startProgram, platform::PingerFactory openPinger)
    : QDialog(parent), state_(state), prompts_(prompts), startProgram_(std::move(startProgram)),
      openPinger_(std::move(openPinger)), pingRun_(new PingRun(this)) {
    setObjectName(QStringLiteral("TFBootTCP"));
    FormCreate();
    connect(pingRun_, &PingRun::finished, this, &TFBootTCP::PingReply);
}

TFBootTCP::~TFBootTCP() = default;

void TFBootTCP::FormCreate() {
    look::applyWindowLook(this);
    look::fixWindow(this, ClientWidth, ClientHeight);
    heading_ = makeHeading(this, state_.SW_Code);

    L_IP_Address = dialogLabel(this, "L_IP_Address", 16, 75);
    E_IP1 = octetEdit(this, 1, 35);
    E_IP2 = octetEdit(this, 2, 91);
    E_IP3 = octetEdit(this, 3, 147);
    E_IP4 = octetEdit(this, 4, 203);
    page1_ = {L_IP_Address, E_IP1, E_IP2, E_IP3, E_IP4};
    for (int left : {83, 139, 195}) {
        QLabel* dot = dialogLabel(this, "L_Dot", left, 105);
        look::setLabelText(dot, QStringLiteral("."));
        page1_.append(dot);
    }
    // A dot typed in one of the first three octets moves on instead of being inserted.
    new OctetEditChain(this, {E_IP1, E_IP2, E_IP3, E_IP4}, OctetEditChain::LastEdit::TakesDots);

    L_Ping = dialogLabel(this, "L_Ping", 16, 136);
    Btn_Ping = new TLbButton(this, QStringLiteral("Btn_Ping"), QRect(35, 155, 100, 28),
                             drawPicture(Picture::SetCommunication, 16));
    LPing =
        look::placeLabel(this, QStringLiteral("LPing"), 151, 163, look::boldFont(), kNotFoundRed);
    page1_ << L_Ping << Btn_Ping << LPing;

    buttonStrip_ = makeButtonStrip(this);
    Btn_Cancel = new TLbButton(buttonStrip_, QStringLiteral("Btn_Cancel"),
                               QRect(ClientWidth - 16 - 100 - 8 - 100, 6, 100, 28),
                               drawPicture(Picture::Cancel, 16));
    Btn_Next =
        new TLbButton(buttonStrip_, QStringLiteral("Btn_Next"),
                      QRect(ClientWidth - 16 - 100, 6, 100, 28), drawPicture(Picture::Ok, 16));
    Btn_Cancel->setModalResult(QDialog::Rejected);
    page1_ << Btn_Cancel << Btn_Next;

    L_Options = dialogLabel(this, "L_Options", 16, 75);
    CB_Firmware = dialogCheckBox(this, "CB_Firmware", 36, 96);
    CB_Read_Firm = dialogCheckBox(this, "CB_Read_Firm", 56, 119);
    CB_Conf = dialogCheckBox(this, "CB_Conf", 36, 142);
    CB_Read_Conf = dialogCheckBox(this, "CB_Read_Conf", 56, 165);
    // This button shares the strip with Cancel and Next and lies over both: it spans 16 to 334,
    // while Cancel starts at 126 and Next at 234. The layout relies on showPage showing only one
    // of the two sets.
    Btn_Update =
        new TLbButton(buttonStrip_, QStringLiteral("Btn_Update"),
                      QRect(16, 6, ClientWidth - 32, 28), drawPicture(Picture::UpdateDevice, 16));
    page2_ = {L_Options, CB_Firmware, CB_Read_Firm, CB_Conf, CB_Read_Conf, Btn_Update};
    // Checked once: the user's choices stay from one opening to the next within a run.
    for (QCheckBox* box : {CB_Firmware, CB_Read_Firm, CB_Conf, CB_Read_Conf})
        box->setChecked(true);

    connect(Btn_Ping, &TLbButton::clicked, this, &TFBootTCP::LbButton1Click);
    connect(Btn_Next, &TLbButton::clicked, this, &TFBootTCP::LbButton2Click);
    connect(Btn_Update, &TLbButton::clicked, this, &TFBootTCP::LbButton4Click);
    showPage(1);
    Set_Lang();
}

// The address label and the ping result get their texts in FormShow and PingReply, so a language
// change reaches them when those next run.
void TFBootTCP::Set_Lang() {
    const LangStrings& t = state_.Lang_Strings;
    setWindowTitle(t.text(text::BootCaption));
    look::setLabelText(heading_.L_SW_Desc, t.text(text::BootCaption));
    look::setLabelText(L_Ping, t.text(text::BootCheckConnection));
    nameOctets({E_IP1, E_IP2, E_IP3, E_IP4}, t.text(text::BootIpAddress) + kDeviceName);
    Btn_Ping->setText(t.text(text::BootPing));
    Btn_Cancel->setText(t.text(text::BootCancel));
    Btn_Next->setText(t.text(text::BootNext));
    look::setLabelText(L_Options, t.text(text::BootOptions));
    setCheckBoxText(CB_Firmware, t.text(text::BootFirmware));
    setCheckBoxText(CB_Read_Firm, t.text(text::BootReadFirmware));
    setCheckBoxText(CB_Conf, t.text(text::BootProject));
    setCheckBoxText(CB_Read_Conf, t.text(text::BootReadProject));
    Btn_Update->setText(t.text(text::BootExecute));
}

void TFBootTCP::FormShow() {
    showPage(1);
    look::setLabelText(LPing, QString());
    QString ip1, ip2, ip3, ip4;
    // Valid_IP also splits the address into its octets. When nothing usable is stored, the edits
    // keep what they hold, at first the zeros from octetEdit; otherwise the stored address
    // replaces whatever was typed in an earlier opening.
    if (!state_.Last_IP.isEmpty() && Valid_IP(state_.Last_IP, ip1, ip2, ip3, ip4)) {
        E_IP1->setText(ip1);
        E_IP2->setText(ip2);
        E_IP3->setText(ip3);
        E_IP4->setText(ip4);
    }
    look::setLabelText(L_IP_Address, state_.Lang_Strings.text(text::BootIpAddress) + kDeviceName);
    // A ping from an earlier opening does not count; Next needs a new one.
    Esegui_Ping = false;
}

// Joins without checking or trimming, so an empty octet leaves two dots side by side.
QString TFBootTCP::typedAddress() const {
    return E_IP1->text() + u'.' + E_IP2->text() + u'.' + E_IP3->text() + u'.' + E_IP4->text();
}

bool TFBootTCP::isPinging() const {
    return pingRun_->isRunning();
}

void TFBootTCP::LbButton1Click() {
    // The button is disabled during a run, but this method is public and can be called directly;
    // the check keeps it to one sequence at a time.
    if (pingRun_->isRunning())
        return;
    // Clearing the earlier success first keeps Next refused until the new result arrives.
    Esegui_Ping = false;
    // Busy is shown before the start, so that a result delivered during start would still be the
    // last to set the button.
    showPingBusy(true);
    pingRun_->start(typedAddress(), openPinger_, pingLimits_);
}

void TFBootTCP::PingReply(PingResult result) {
    showPingBusy(false);
    // Only DeviceFound opens the gate; any other result shows its text in red and keeps Next
    // refused.
    Esegui_Ping = result == PingResult::DeviceFound;
    QPalette palette = LPing->palette();
    palette.setColor(QPalette::WindowText, Esegui_Ping ? kFoundGreen : kNotFoundRed);
    LPing->setPalette(palette);
    look::setLabelText(LPing, state_.Lang_Strings.text(resultText(result)));
    emit pingFinished();
}

void TFBootTCP::showPingBusy(bool busy) {
    // Disabling the focused button drops the keyboard's place; it comes back with the result.
    if (busy)
        pingHadFocus_ = Btn_Ping->hasFocus();
    // The focus is read before this step, because Qt takes it away from a widget that gets
    // disabled.
    Btn_Ping->setEnabled(!busy);
    // The focus goes back only if Ping had it when the run began and the dialog is still visible.
    // A flag left set by a hidden dialog is overwritten by the next busy call.
    if (!busy && pingHadFocus_ && isVisible()) {
        pingHadFocus_ = false;
        Btn_Ping->setFocus(Qt::OtherFocusReason);
    }
    if (busy)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

void TFBootTCP::LbButton2Click() {
    if (!Esegui_Ping) {
        prompts_.error(this, state_.Lang_Strings.text(text::DeviceNotInNetwork));
        return;
    }
    showPage(2);
    // Cancelling on page 1 leaves Last_IP as it was; from here on FormShow offers this address at
    // the next opening.
    state_.Last_IP = typedAddress();
}

void TFBootTCP::LbButton4Click() {
    UpdateOptions options;
    options.firmware = CB_Firmware->isChecked();
    options.readFirmware = CB_Read_Firm->isChecked();
    options.project = CB_Conf->isChecked();
    options.readProject = CB_Read_Conf->isChecked();
    const UpdaterCall call =
        updaterCall(state_.Dir_Program, state_.Dir_Master, state_.Project_Dir(), typedAddress(),
                    options, state_.Dir_Data);
    // The updater's own window tells how it went; only an updater that cannot even start is
    // told here, so the click is never silently lost.
    if (!startProgram_(call.program, call.options + call.arguments, false))
        prompts_.error(this, QStringLiteral("The updater cannot be started:\n%1")
                                 .arg(QDir::toNativeSeparators(call.program)));
}

void TFBootTCP::showPage(int page) {
    for (QWidget* control : std::as_const(page1_))
        control->setVisible(page == 1);
    for (QWidget* control : std::as_const(page2_))
        control->setVisible(page == 2);
}

void TFBootTCP::showEvent(QShowEvent* event) {
    // FormShow comes first: it brings page 1 back so that the octet can take the focus, and its
    // setText would drop a selection made earlier.
    FormShow();
    QDialog::showEvent(event);
    // Each opening starts at the address, its first octet ready to be typed over (focus that
    // comes with the window's activation selects nothing by itself).
    E_IP1->setFocus(Qt::OtherFocusReason);
    E_IP1->selectAll();
}

void TFBootTCP::hideEvent(QHideEvent* event) {
    // Closing the dialog ends a running sequence; its result no longer matters.
    if (pingRun_->isRunning()) {
        pingRun_->stop();
        // The busy state is undone here instead of waiting for PingReply, so the next opening
        // finds the button enabled and the cursor normal.
        showPingBusy(false);
    }
    QDialog::hideEvent(event);
}

} // namespace velmarix::gui
