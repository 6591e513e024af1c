// The "Set Communication" window (Step 2): the converter's SNMP and PROFIBUS slave settings.
#pragma once

#include "gui/DialogParts.h"
#include "pargen/ParGenFile.h"

#include <QDialog>
#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;

namespace velmarix {
struct ProgramState;
}

namespace velmarix::gui {

class Prompts;
class StationNameValidator;
class TLbButton;

// Set Communication: the converter's SNMP (Ethernet) and PROFIBUS slave settings, checked and
// stored in the configuration's ParGen.xml.
class TFParGen : public QDialog {
    Q_OBJECT
public:
    TFParGen(QWidget* parent, ProgramState& state, Prompts& prompts);

    void Set_Lang();
    // Loads the fields from ParGen.xml (or the defaults) for an opening.
    void FormShow();
    void Btn_OK_Click();
    void Btn_Cancel_Click();

    // The fields' texts as they stand.
    ParGenFields fields() const;
    bool isChanged() const { return Is_Change; }

    QGroupBox* GB_PROFINET;
    std::array<QLineEdit*, 4> E_IP;
    std::array<QLineEdit*, 4> E_SM;
    std::array<QLineEdit*, 4> E_GAT;
    QCheckBox* CB_EN_GAT;
    QLineEdit* E_Profinet_Name_Station;
    QLineEdit* E_PORT;
    QGroupBox* GB_PROFIBUS_Slave;
    QLineEdit* E_ID_DEV_PROFI_Slave;
    QComboBox* CB_Baud_PROFI_Slave;
    QLineEdit* E_B_IN_PROFI_Slave;
    QLineEdit* E_B_OUT_PROFI_Slave;
    TLbButton* Btn_OK;
    TLbButton* Btn_Cancel;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormCreate();
    void setFields(const ParGenFields& fields);
    void On_Change() { Is_Change = true; }

    ProgramState& state_;
    Prompts& prompts_;
    Heading heading_;
    StationNameValidator* stationName_;
    bool Is_Change = false;

    QLabel* L_PROFINET_IP_Add;
    QLabel* L_PROFINET_Subnet_Mask;
    QLabel* L_PROFINET_Name_Station;
    QLabel* L_PROFIS_IDDev;
    QLabel* L_PROFIS_Baud;
    QLabel* L_PROFIS_Byte_IN;
    QLabel* L_PROFIS_Byte_OUT;
};

} // namespace velmarix::gui
