// The "Update Device" window: ping the converter, then hand the image to the updater.
#pragma once

#include "devicelink/PingSequence.h"
#include "gui/DialogParts.h"
#include "platform/Pinger.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace velmarix {
struct ProgramState;
}

namespace velmarix::gui {

class PingRun;
class Prompts;
class TLbButton;

// Update Device: page 1 finds the converter with a ping, page 2 chooses what to send and hands
// the image to the updater.
class TFBootTCP : public QDialog {
    Q_OBJECT
public:
    // How the updater is run: the main window's Start_Program; false when it could not start.
    using StartProgram =
        std::function<bool(const QString& program, const QStringList& arguments, bool hidden)>;

    TFBootTCP(QWidget* parent, ProgramState& state, Prompts& prompts, StartProgram startProgram,
              platform::PingerFactory openPinger);
    ~TFBootTCP() override;

    void Set_Lang();
    void FormShow();
    // Btn_Ping: starts the ping sequence; its result arrives later (pingFinished).
    void LbButton1Click();
    // Btn_Next
    void LbButton2Click();
    // Btn_Update
    void LbButton4Click();

    void setPingLimits(const PingLimits& limits) { pingLimits_ = limits; }
    bool isPinging() const;
    // The four edits joined with dots, as typed.
    QString typedAddress() const;

    static constexpr int ClientWidth = 350;
    static constexpr int ClientHeight = 233;

    // The last ping sequence found the device.
    bool Esegui_Ping = false;

    QLabel* L_IP_Address;
    QLineEdit* E_IP1;
    QLineEdit* E_IP2;
    QLineEdit* E_IP3;
    QLineEdit* E_IP4;
    QLabel* L_Ping;
    TLbButton* Btn_Ping;
    QLabel* LPing;
    TLbButton* Btn_Cancel;
    TLbButton* Btn_Next;
    QLabel* L_Options;
    QCheckBox* CB_Firmware;
    QCheckBox* CB_Read_Firm;
    QCheckBox* CB_Conf;
    QCheckBox* CB_Read_Conf;
    TLbButton* Btn_Update;

signals:
    void pingFinished();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void FormCreate();
    void showPage(int page);
    void PingReply(PingResult result);
    void showPingBusy(bool busy);

    ProgramState& state_;
    Prompts& prompts_;
    StartProgram startProgram_;
    platform::PingerFactory openPinger_;
    PingLimits pingLimits_;
    bool pingHadFocus_ = false; // Ping had the keyboard focus when its sequence began
    PingRun* pingRun_;
    Heading heading_;
    QWidget* buttonStrip_;
    QList<QWidget*> page1_;
    QList<QWidget*> page2_;
};

} // namespace velmarix::gui
