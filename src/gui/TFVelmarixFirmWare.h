// The main window ("Velmarix KT40853" in its title): the four steps and the header's buttons.
#pragma once

#include "common/Status.h"
#include "gui/ProgramWait.h"
#include "gui/QtStandardTexts.h"
#include "platform/Pinger.h"

#include <QWidget>
#include <chrono>
#include <optional>

class QFrame;
class QLabel;
class QTimer;

namespace velmarix {
struct ProgramState;
namespace platform {
class UrlOpener;
}
} // namespace velmarix

namespace velmarix::gui {

class ClickableLabel;
class Prompts;
class PlantWindow;
class TFAbout;
class TFBootTCP;
class TFSoftOptions;
class TFNew_Project;
class TFOpenConf;
class TFParGen;
class TLbButton;
class UpdateChecker;

// What the main window needs from outside; tests give their own.
struct MainWindowServices {
    Prompts& prompts;
    platform::UrlOpener& urlOpener;
    UpdateChecker& updateChecker;
    platform::PingerFactory openPinger = platform::openSystemPinger;
};

// The main window: the start-up, the four steps and the header buttons.
class TFVelmarixFirmWare : public QWidget {
    Q_OBJECT
public:
    // Lays out the window for a started `state` (see openSession), creates the dialogs and tells
    // `startupNotice` once the window is up.
    TFVelmarixFirmWare(ProgramState& state, MainWindowServices services,
                       std::optional<QString> startupNotice);
    ~TFVelmarixFirmWare() override;

    void Set_Lang();
    // Re-applies the texts in every window that joined the language switch.
    void Change_Language();
    Status Save_Setting();

    void Create_New_Project();
    void Open_Project();
    // Step 2: the Set Communication dialog for the active configuration.
    void Set_Communication();
    // Step 3: the GSD file for the active configuration's byte counts.
    void Save_GSD_File();
    // Btn_Opz: Software Options; after OK the settings are stored and the timer follows them.
    void Show_Options();
    // Step 4: builds and writes the configuration image, then opens Update Device.
    void Update_Device();

    // Runs `NomeSW` and waits until it ends or the wait limit has passed.
    ProgramWaitResult Start_Program(const QString& NomeSW, const QStringList& Parameter, bool tipo);
    void setStartProgramLimit(std::chrono::milliseconds limit) { startProgramLimit_ = limit; }

    void Timer_UpdateTimer();
    // Enables the update timer exactly when both internet flags are set; a timer already
    // running, or a check under way, is left as it is.
    void setUpdateTimer();

    // The dialogs, made at the first paint or when first asked for, whichever comes first.
    TFNew_Project* newProjectDialog() {
        createDialogs();
        return newProject_;
    }
    TFOpenConf* openConfDialog() {
        createDialogs();
        return openConf_;
    }
    TFAbout* aboutDialog() {
        createDialogs();
        return about_;
    }
    TFParGen* parGenDialog() {
        createDialogs();
        return parGen_;
    }
    TFBootTCP* bootTcpDialog() {
        createDialogs();
        return bootTcp_;
    }
    TFSoftOptions* softOptionsDialog() {
        createDialogs();
        return softOptions_;
    }

    // The Plant window, made when first asked for (it costs the start-up nothing).
    PlantWindow* plantWindow();
    // Btn_Plant: shows the Plant window, or brings it to the front.
    void Show_Plant();

    static constexpr int ClientWidth = 694;
    static constexpr int Btn_CreateBin_Top = 244;
    static constexpr int ClientHeight = Btn_CreateBin_Top + 152;

    QLabel* L_SW_Code;
    QLabel* L_SW_Desc;
    QLabel* LL_Update;
    TLbButton* Btn_Info;
    TLbButton* Btn_Opz;
    TLbButton* Btn_Close;
    QFrame* Shape2;
    QLabel* L_Begin;
    QLabel* L_Name_Conf;
    QLabel* L_Name_Conf_L2;
    QLabel* L_Step_1;
    TLbButton* Btn_New;
    TLbButton* Btn_Open;
    QLabel* L_Step_2;
    TLbButton* Btn_Prm_Gen;
    QLabel* L_Step_3;
    TLbButton* Btn_PROFIBUS_GSD;
    QLabel* L_Step_4;
    TLbButton* Btn_CreateBin;
    TLbButton* Btn_Plant;
    ClickableLabel* L_Ovrelta;
    QFrame* Shape1;
    QTimer* Timer_Update;

signals:
    void languageChanged();

protected:
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void layOut();
    void FormCreate();
    void createDialogs();
    // Steps 2 to 4 need a configuration; without one the user is told and this is false.
    bool configurationIsActive();
    // A window joins the language switch with its Set_Lang.
    template <typename Window> void joinLanguageSwitch(Window* window) {
        connect(this, &TFVelmarixFirmWare::languageChanged, window, &Window::Set_Lang);
    }
    void showActiveConfiguration();
    void L_OvreltaClick();

    ProgramState& state_;
    MainWindowServices services_;
    QtStandardTexts qtTexts_;
    std::chrono::milliseconds startProgramLimit_{150000};
    bool updateCheckRunning_ = false; // Timer_Update fired, its answer not yet in

    TFNew_Project* newProject_ = nullptr;
    TFOpenConf* openConf_ = nullptr;
    TFAbout* about_ = nullptr;
    TFParGen* parGen_ = nullptr;
    TFBootTCP* bootTcp_ = nullptr;
    TFSoftOptions* softOptions_ = nullptr;
    PlantWindow* plant_ = nullptr;
    bool dialogsRequested_ = false;
};

} // namespace velmarix::gui
