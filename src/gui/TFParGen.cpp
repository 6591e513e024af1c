/*
 * Shows the communication settings of the active configuration, lets them be edited and writes
 * them back to its ParGen file. An opening goes from showEvent to FormShow, which reads the file
 * and fills the controls with setFields; OK collects them again with fields(), checks them,
 * records the change and writes it. Is_Change links the edits to Cancel: the controls' signals
 * raise it, a load clears it, and it decides whether leaving needs a question.
 */
#include "gui/TFParGen.h"

#include "fleet/RecordedWrites.h"
#include "gui/ButtonPictures.h"
#include "gui/Look.h"
#include "gui/OctetEditChain.h"
#include "gui/Prompts.h"
#include "gui/StationNameValidator.h"
#include "gui/TLbButton.h"
#include "localisation/TextIds.h"
#include "pargen/ParGenChecks.h"
#include "pargen/StationName.h"
#include "session/ProgramState.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

namespace velmarix::gui {

namespace {

// Each field is 60 wide and starts 66 after the one before, which leaves a gap of 6; the dot sits
// 1 past the field's end, for example 16 + 60 + 1 = 77.
constexpr int kOctetLefts[4] = {16, 82, 148, 214};
constexpr int kDotLefts[3] = {77, 143, 209};

QLineEdit* edit(QWidget* parent, const QString& name, int left, int top, int width) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setGeometry(left, top, width, 21);
    return e;
}

// Builds one dotted address: four edits named by the prefix and a number from 1, so "E_IP" gives
// E_IP1 to E_IP4, then the three dots between them. Callers pass a dotTop 3 below top.
void octetRow(QWidget* group, std::array<QLineEdit*, 4>& row, const char* prefix, int top,
              int dotTop) {
    for (int i = 0; i < 4; ++i)
        row[i] = edit(group, QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(i + 1),
                      kOctetLefts[i], top, 60);
    for (int left : kDotLefts)
        look::setLabelText(dialogLabel(group, "L_Dot", left, dotTop), QStringLiteral("."));
}

} // namespace

TFParGen::TFParGen(QWidget* parent, ProgramState& state, Prompts& prompts)
    : QDialog(parent), state_(state), prompts_(prompts) {
    setObjectName(QStringLiteral("TFParGen"));
    FormCreate();
}

// Builds the controls from top to bottom, since the lower box and the buttons are placed from the
// bottom of what stands above. The first setFields and Set_Lang come last because they need the
// controls to exist.
void TFParGen::FormCreate() {
    look::applyWindowLook(this);
    look::fixWindow(this, 312, 533);
    heading_ = makeHeading(this, state_.SW_Code);

    GB_PROFINET = new QGroupBox(this);
    GB_PROFINET->setObjectName(QStringLiteral("GB_PROFINET"));
    L_PROFINET_IP_Add = dialogLabel(GB_PROFINET, "L_PROFINET_IP_Add", 16, 24);
    octetRow(GB_PROFINET, E_IP, "E_IP", 43, 46);
    L_PROFINET_Subnet_Mask = dialogLabel(GB_PROFINET, "L_PROFINET_Subnet_Mask", 16, 79);
    octetRow(GB_PROFINET, E_SM, "E_SM", 98, 101);
    CB_EN_GAT = new QCheckBox(GB_PROFINET);
    CB_EN_GAT->setObjectName(QStringLiteral("CB_EN_GAT"));
    CB_EN_GAT->setGeometry(16, 134, 97, 17);
    octetRow(GB_PROFINET, E_GAT, "E_GAT", 154, 157);
    L_PROFINET_Name_Station = dialogLabel(GB_PROFINET, "L_PROFINET_Name_Station", 16, 191);
    E_Profinet_Name_Station = edit(GB_PROFINET, "E_Profinet_Name_Station", 16, 208, 258);
    // Kept as a member because setFields shows a loaded name through it instead of writing to the
    // edit directly.
    stationName_ = new StationNameValidator(E_Profinet_Name_Station, StationNameTypedLimit);
    E_Profinet_Name_Station->setValidator(stationName_);
    // The port is fixed; it is written to the file but never shown.
    E_PORT = edit(GB_PROFINET, "E_PORT", 16, 0, 60);
    E_PORT->setText(QString::fromLatin1(ParGenPort));
    E_PORT->setEnabled(false);
    E_PORT->hide();

    // The group boxes follow from the station name's place, as this model lays them out.
    const int stationBottom = E_Profinet_Name_Station->geometry().bottom() + 1;
    // QRect::bottom() is one less than top plus height, hence the + 1 in these sums. The name
    // field ends at 208 + 21 = 229, so this box is 244 high and ends at 314; the next starts at
    // 320 and ends at 479, the buttons stand at 492 and the window becomes 533 high.
    GB_PROFINET->setGeometry(8, 70, 296, stationBottom + 15);
    GB_PROFIBUS_Slave = new QGroupBox(this);
    GB_PROFIBUS_Slave->setObjectName(QStringLiteral("GB_PROFIBUS_Slave"));
    GB_PROFIBUS_Slave->setGeometry(8, GB_PROFINET->geometry().bottom() + 1 + 6, 296, 159);
    L_PROFIS_IDDev = dialogLabel(GB_PROFIBUS_Slave, "L_PROFIS_IDDev", 16, 24);
    E_ID_DEV_PROFI_Slave = edit(GB_PROFIBUS_Slave, "E_ID_DEV_PROFI_Slave", 84, 21, 192);
    L_PROFIS_Baud = dialogLabel(GB_PROFIBUS_Slave, "L_PROFIS_Baud", 17, 58);
    CB_Baud_PROFI_Slave = new QComboBox(GB_PROFIBUS_Slave);
    CB_Baud_PROFI_Slave->setObjectName(QStringLiteral("CB_Baud_PROFI_Slave"));
    CB_Baud_PROFI_Slave->setGeometry(84, 55, 191, 21);
    // The only entry, so setFields can select index 0 whatever was loaded, and fields() leaves the
    // rate out.
    CB_Baud_PROFI_Slave->addItem(QStringLiteral("Auto Baudrate"));
    CB_Baud_PROFI_Slave->setEnabled(false);
    L_PROFIS_Byte_IN = dialogLabel(GB_PROFIBUS_Slave, "L_PROFIS_Byte_IN", 16, 92);
    E_B_IN_PROFI_Slave = edit(GB_PROFIBUS_Slave, "E_B_IN_PROFI_Slave", 148, 89, 128);
    L_PROFIS_Byte_OUT = dialogLabel(GB_PROFIBUS_Slave, "L_PROFIS_Byte_OUT", 16, 126);
    E_B_OUT_PROFI_Slave = edit(GB_PROFIBUS_Slave, "E_B_OUT_PROFI_Slave", 148, 123, 128);

    const int profibusBottom = GB_PROFIBUS_Slave->geometry().bottom() + 1;
    Btn_OK = new TLbButton(this, QStringLiteral("Btn_OK"), QRect(71, profibusBottom + 13, 112, 28),
                           drawPicture(Picture::Ok, 16));
    Btn_Cancel =
        new TLbButton(this, QStringLiteral("Btn_Cancel"), QRect(192, profibusBottom + 13, 112, 28),
                      drawPicture(Picture::Cancel, 16));
    setFixedSize(312, profibusBottom + 54);
    look::centreOnScreen(this);

    QList<QLineEdit*> octets;
    for (const auto* row : {&E_IP, &E_SM, &E_GAT})
        octets.append(QList<QLineEdit*>(row->begin(), row->end()));
    // The dot moves on through all twelve; the gateway's last octet ends the chain.
    new OctetEditChain(this, octets, OctetEditChain::LastEdit::MovesNowhere);

    // Tab order: the octets row by row, the gateway box, the station name, the PROFIBUS fields,
    // then Cancel and OK. The disabled baud-rate list takes no focus.
    QList<QWidget*> order(octets.begin(), octets.end());
    order << CB_EN_GAT << E_Profinet_Name_Station << E_ID_DEV_PROFI_Slave << E_B_IN_PROFI_Slave
          << E_B_OUT_PROFI_Slave << Btn_Cancel << Btn_OK;
    for (int i = 0; i + 1 < order.size(); ++i)
        setTabOrder(order[i], order[i + 1]);

    // textChanged also fires when the program sets a new text, so loading raises Is_Change too;
    // that is why each setFields call is followed by clearing the flag. The check box uses
    // clicked, which setChecked does not send.
    for (QLineEdit* e : findChildren<QLineEdit*>())
        connect(e, &QLineEdit::textChanged, this, &TFParGen::On_Change);
    connect(CB_EN_GAT, &QCheckBox::clicked, this, &TFParGen::On_Change);
    connect(Btn_OK, &TLbButton::clicked, this, &TFParGen::Btn_OK_Click);
    connect(Btn_Cancel, &TLbButton::clicked, this, &TFParGen::Btn_Cancel_Click);

    // Until a file is loaded the fields hold the form's own texts.
    setFields(parGenInitialFields());
    Is_Change = false;
    Set_Lang();
}

void TFParGen::Set_Lang() {
    const LangStrings& t = state_.Lang_Strings;
    setWindowTitle(t.text(text::ParGenCaption));
    look::setLabelText(heading_.L_SW_Desc, t.text(text::ParGenTitle));
    GB_PROFINET->setTitle(t.text(text::ParGenSnmpGroup));
    look::setLabelText(L_PROFINET_IP_Add, t.text(text::ParGenIpAddress));
    look::setLabelText(L_PROFINET_Subnet_Mask, t.text(text::ParGenSubnetMask));
    CB_EN_GAT->setText(t.text(text::ParGenGateway));
    nameOctets(E_IP, t.text(text::ParGenIpAddress));
    nameOctets(E_SM, t.text(text::ParGenSubnetMask));
    nameOctets(E_GAT, t.text(text::ParGenGateway));
    // A longer translation takes the room it needs to the right, where nothing else stands.
    CB_EN_GAT->resize(std::max(97, CB_EN_GAT->sizeHint().width()), 17);
    look::setLabelText(L_PROFINET_Name_Station, t.text(text::ParGenStationName));
    GB_PROFIBUS_Slave->setTitle(t.text(text::ParGenProfibusGroup));
    look::setLabelText(L_PROFIS_IDDev, t.text(text::ParGenIdDevice));
    look::setLabelText(L_PROFIS_Baud, t.text(text::ParGenBaudrate));
    look::setLabelText(L_PROFIS_Byte_IN, t.text(text::ParGenBytesIn));
    look::setLabelText(L_PROFIS_Byte_OUT, t.text(text::ParGenBytesOut));
    Btn_OK->setText(t.text(text::ParGenOk));
    Btn_Cancel->setText(t.text(text::ParGenCancel));
}

void TFParGen::setFields(const ParGenFields& f) {
    for (int i = 0; i < 4; ++i) {
        E_IP[i]->setText(f.ip[i]);
        E_SM[i]->setText(f.mask[i]);
        E_GAT[i]->setText(f.gateway[i]);
    }
    CB_EN_GAT->setChecked(f.gatewayEnabled);
    E_PORT->setText(QString::fromLatin1(ParGenPort));
    stationName_->showLoaded(f.stationName);
    E_ID_DEV_PROFI_Slave->setText(f.slaveId);
    CB_Baud_PROFI_Slave->setCurrentIndex(0);
    E_B_IN_PROFI_Slave->setText(f.bytesIn);
    E_B_OUT_PROFI_Slave->setText(f.bytesOut);
}

// The raw texts, neither trimmed nor checked; Btn_OK_Click has them checked before use. The port
// and the baud rate are left out, as the user cannot alter them here.
ParGenFields TFParGen::fields() const {
    ParGenFields f;
    for (int i = 0; i < 4; ++i) {
        f.ip[i] = E_IP[i]->text();
        f.mask[i] = E_SM[i]->text();
        f.gateway[i] = E_GAT[i]->text();
    }
    f.gatewayEnabled = CB_EN_GAT->isChecked();
    f.stationName = E_Profinet_Name_Station->text();
    f.slaveId = E_ID_DEV_PROFI_Slave->text();
    f.bytesIn = E_B_IN_PROFI_Slave->text();
    f.bytesOut = E_B_OUT_PROFI_Slave->text();
    return f;
}

void TFParGen::FormShow() {
    const Result<ParGenReading> read = readParGenForDialog(state_.File_ParGen());
    if (!read.ok()) {
        // The fields and the change flag stay as they were.
        prompts_.error(this, messageOf(read.status(), state_.Lang_Strings));
        return;
    }
    setFields(read->fields);
    Is_Change = false;
    // A file whose values were ignored still counts as a successful read. Is_Change stays false,
    // so Cancel then closes without a question and leaves the file as it is.
    if (read->valuesIgnored)
        prompts_.error(this, valuesIgnoredReason(state_.File_ParGen()) +
                                 QStringLiteral(" The defaults are shown; OK will replace the file "
                                                "with the values shown."));
}

void TFParGen::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous event comes from the window system, for instance when a minimised window is
    // restored. Reloading then would overwrite what the user has typed.
    if (event->spontaneous())
        return;
    FormShow();
    E_IP[0]->setFocus(Qt::TabFocusReason);
}

void TFParGen::keyPressEvent(QKeyEvent* event) {
    // Escape is the Cancel button, so a change is never dropped without asking.
    if (event->key() == Qt::Key_Escape) {
        // QDialog's own handling of Escape would call reject() at once, past the question about
        // unsaved changes.
        Btn_Cancel_Click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFParGen::Btn_OK_Click() {
    // One copy serves the check, the history entry and the file, so all three see the same values.
    const ParGenFields current = fields();
    if (const Status checked = Controllo_Dati(current); !checked.ok()) {
        prompts_.error(this, messageOf(checked, state_.Lang_Strings));
        return;
    }
    // Recorded in the history first; a change that cannot be recorded is not made.
    const fleet::WriteRecorder recorder{state_.Dir_Data, QStringLiteral("Velmarix"),
                                        state_.Lang_Strings};
    const Status written = recorder.recordThenWrite(
        {{fleet::configurationWriteOf(state_.File_ParGen(), state_.Project_Name, current,
                                      QStringLiteral("dialog"))},
         {}},
        [&] { return writeParGen(state_.File_ParGen(), current); });
    // After a failure the window stays open and keeps the typed values, so OK can be tried again.
    if (!written.ok()) {
        prompts_.error(this, written.error());
        return;
    }
    accept();
}

void TFParGen::Btn_Cancel_Click() {
    // The flag tells that something was edited, not that the values differ: typing a digit and
    // deleting it again still brings the question. With no edit the question is skipped and the
    // window closes at once.
    if (Is_Change && !prompts_.question(this, state_.Lang_Strings.text(text::ExitWithoutSaving)))
        return;
    reject();
}

} // namespace velmarix::gui
