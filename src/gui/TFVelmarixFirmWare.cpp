#include "gui/TFVelmarixFirmWare.h"

#include "appsettings/SettingsFile.h"
#include "common/BuildSettings.h"
#include "fleet/RecordedWrites.h"
#include "gui/ButtonPictures.h"
#include "gui/ClickableLabel.h"
#include "gui/Look.h"
#include "gui/Prompts.h"
#include "gui/TFAbout.h"
#include "gui/TFBootTCP.h"
#include "gui/TFNew_Project.h"
#include "gui/TFOpenConf.h"
#include "gui/TFParGen.h"
#include "gui/TFSoftOptions.h"
#include "gui/TLbButton.h"
#include "gui/UpdateChecker.h"
#include "gui/plant/PlantWindow.h"
#include "localisation/TextIds.h"
#include "pargen/SendableConfiguration.h"
#include "platform/UrlOpener.h"
#include "projects/ProjectFolders.h"
#include "session/ProgramState.h"
#include "steps/DeviceImageUnit.h"
#include "steps/GsdFileStep.h"
#include "versioncheck/VersionCheck.h"

#include <QCloseEvent>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTimer>

namespace velmarix::gui {

namespace {

// The first check comes one minute after the timer starts; Timer_UpdateTimer then changes the
// interval to two hours.
constexpr int kFirstCheckMs = 60000;
constexpr int kLaterChecksMs = 7200000;
// Height of the painted heading band. The header buttons run from y = 8 to 58 and so stay inside
// it.
constexpr int kHeaderHeight = 66;

// Step buttons are 170 wide, so one at left 80 ends at 250 and the second column at 258 leaves a
// gap of 8.
TLbButton* stepButton(QWidget* parent, const char* name, int left, int top, Picture picture) {
    auto* button = new TLbButton(parent, QString::fromLatin1(name), QRect(left, top, 170, 36),
                                 drawPicture(picture, 24), look::HoverYellow);
    button->setFont(look::boldFont());
    return button;
}

TLbButton* headerButton(QWidget* parent, const char* name, int left, Picture picture) {
    return new TLbButton(parent, QString::fromLatin1(name), QRect(left, 8, 50, 50),
                         drawPicture(picture, 32), look::HoverSkyBlue);
}

// Step labels share the left edge at 16 and sit 16 below the top of their row's buttons, for
// example 128 beside buttons at 112.
QLabel* stepLabel(QWidget* parent, const char* name, int top) {
    return look::placeLabel(parent, QString::fromLatin1(name), 16, top, look::boldFont(),
                            look::Grey);
}

const QColor kSilver(192, 192, 192);

} // namespace

TFVelmarixFirmWare::TFVelmarixFirmWare(ProgramState& state, MainWindowServices services,
                                       std::optional<QString> startupNotice)
    : QWidget(nullptr), state_(state), services_(services) {
    setObjectName(QStringLiteral("TFVelmarixFirmWare"));
    FormCreate();

    joinLanguageSwitch(this);
    connect(Btn_New, &TLbButton::clicked, this, &TFVelmarixFirmWare::Create_New_Project);
    connect(Btn_Open, &TLbButton::clicked, this, &TFVelmarixFirmWare::Open_Project);
    connect(Btn_Close, &TLbButton::clicked, this, &QWidget::close);
    connect(Btn_Info, &TLbButton::clicked, this, [this] { aboutDialog()->exec(); });
    connect(Btn_Prm_Gen, &TLbButton::clicked, this, &TFVelmarixFirmWare::Set_Communication);
    connect(Btn_PROFIBUS_GSD, &TLbButton::clicked, this, &TFVelmarixFirmWare::Save_GSD_File);
    connect(Btn_CreateBin, &TLbButton::clicked, this, &TFVelmarixFirmWare::Update_Device);
    connect(Btn_Opz, &TLbButton::clicked, this, &TFVelmarixFirmWare::Show_Options);
    connect(Btn_Plant, &TLbButton::clicked, this, &TFVelmarixFirmWare::Show_Plant);

    if (startupNotice) {
        // Told once, when the window is up.
        QTimer::singleShot(
            0, this, [this, notice = *startupNotice] { services_.prompts.error(this, notice); });
    }
}

TFVelmarixFirmWare::~TFVelmarixFirmWare() = default;

PlantWindow* TFVelmarixFirmWare::plantWindow() {
    if (!plant_) {
        plant_ = new PlantWindow(state_, services_.prompts, this);
        joinLanguageSwitch(plant_);
    }
    return plant_;
}

void TFVelmarixFirmWare::Show_Plant() {
    PlantWindow* window = plantWindow();
    window->show();
    window->raise();
    window->activateWindow();
}

// Makes all six dialogs in one go, with this window as their parent. newProject_ is set first and
// serves as the mark that they exist, so a repeated call returns at once.
void TFVelmarixFirmWare::createDialogs() {
    if (newProject_)
        return;
    // The dialogs come after the start-up: each takes SW_Code and the loaded texts when created,
    // and joins the language switch after the main window.
    newProject_ = new TFNew_Project(this, state_, services_.prompts);
    openConf_ = new TFOpenConf(this, state_);
    about_ = new TFAbout(this, state_, services_.urlOpener);
    parGen_ = new TFParGen(this, state_, services_.prompts);
    bootTcp_ = new TFBootTCP(
        this, state_, services_.prompts,
        [this](const QString& program, const QStringList& arguments, bool hidden) {
            // Reports only whether the program could be started; any other outcome of the wait
            // counts as true.
            return Start_Program(program, arguments, hidden).outcome !=
                   ProgramWaitResult::Outcome::NotStarted;
        },
        services_.openPinger);
    softOptions_ = new TFSoftOptions(this, state_, services_.prompts, services_.updateChecker,
                                     services_.urlOpener,
                                     {[this] { Change_Language(); }, [this] { setUpdateTimer(); }});
    joinLanguageSwitch(bootTcp_);
    joinLanguageSwitch(newProject_);
    joinLanguageSwitch(openConf_);
    joinLanguageSwitch(parGen_);
    joinLanguageSwitch(softOptions_);
}

void TFVelmarixFirmWare::FormCreate() {
    // The start-up itself (folders, Velmarix.xml, language, last configuration) ran before the
    // window was made; what is left is the window's own part.
    look::applyApplicationLook();
    qtTexts_.follow(state_.Language_Name);
    layOut();
    setUpdateTimer();
    setWindowTitle(state_.Caption_Main);
    look::setLabelText(L_SW_Code, state_.SW_Code);
    look::setLabelText(L_SW_Desc, state_.SW_Desc);
    Set_Lang();
}

void TFVelmarixFirmWare::layOut() {
    look::applyWindowLook(this);
    look::fixWindow(this, ClientWidth, ClientHeight);

    L_SW_Code =
        look::placeLabel(this, QStringLiteral("L_SW_Code"), 16, 8, look::codeFont(), look::Grey);
    L_SW_Desc =
        look::placeLabel(this, QStringLiteral("L_SW_Desc"), 16, 42, look::boldFont(), look::Grey);

    LL_Update = new QLabel(this);
    LL_Update->setObjectName(QStringLiteral("LL_Update"));
    LL_Update->setGeometry(208, 19, 294, 17);
    LL_Update->setTextFormat(Qt::RichText);
    LL_Update->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    LL_Update->hide();
    connect(LL_Update, &QLabel::linkActivated, this,
            [this](const QString& link) { services_.urlOpener.open(QUrl(link)); });

    Btn_Info = headerButton(this, "Btn_Info", 516, Picture::Information);
    Btn_Opz = headerButton(this, "Btn_Opz", 574, Picture::Options);
    Btn_Close = headerButton(this, "Btn_Close", 632, Picture::Close);

    Shape2 = new QFrame(this);
    Shape2->setObjectName(QStringLiteral("Shape2"));
    Shape2->setGeometry(80, 70, 348, 36);
    // Drawn through the palette, not a style sheet: a style sheet brings the whole CSS machinery
    // into the start-up for two lines.
    Shape2->setFrameStyle(QFrame::Box | QFrame::Plain);
    Shape2->setLineWidth(1);
    QPalette silverLine = Shape2->palette();
    silverLine.setColor(QPalette::WindowText, kSilver);
    silverLine.setColor(QPalette::Window, kSilver);
    Shape2->setPalette(silverLine);

    L_Begin = stepLabel(this, "L_Begin", 84);
    L_Name_Conf =
        look::placeLabel(this, QStringLiteral("L_Name_Conf"), 87, 75, look::baseFont(), look::Grey);
    L_Name_Conf_L2 = look::placeLabel(this, QStringLiteral("L_Name_Conf_L2"), 87, 88,
                                      look::baseFont(), look::Grey);

    L_Step_1 = stepLabel(this, "L_Step_1", 128);
    Btn_New = stepButton(this, "Btn_New", 80, 112, Picture::NewConfiguration);
    Btn_Open = stepButton(this, "Btn_Open", 258, 112, Picture::OpenConfiguration);
    L_Step_2 = stepLabel(this, "L_Step_2", 172);
    Btn_Prm_Gen = stepButton(this, "Btn_Prm_Gen", 80, 156, Picture::SetCommunication);
    L_Step_3 = stepLabel(this, "L_Step_3", 216);
    Btn_PROFIBUS_GSD = stepButton(this, "Btn_PROFIBUS_GSD", 80, 200, Picture::ProfibusGsd);
    L_Step_4 = stepLabel(this, "L_Step_4", Btn_CreateBin_Top + 16);
    Btn_CreateBin = stepButton(this, "Btn_CreateBin", 80, Btn_CreateBin_Top, Picture::UpdateDevice);

    L_Ovrelta = new ClickableLabel(this);
    L_Ovrelta->setObjectName(QStringLiteral("L_Ovrelta"));
    L_Ovrelta->setFont(look::boldFont());
    QPalette palette = L_Ovrelta->palette();
    palette.setColor(QPalette::WindowText, look::Grey);
    L_Ovrelta->setPalette(palette);
    L_Ovrelta->move(565, L_Step_4->y());
    look::setLabelText(L_Ovrelta, QString::fromLatin1(build::Maker_Web_Host));
    connect(L_Ovrelta, &ClickableLabel::clicked, this, &TFVelmarixFirmWare::L_OvreltaClick);

    // Below the steps, in the room the line leaves free: the plant of converters on the network.
    Btn_Plant =
        new TLbButton(this, QStringLiteral("Btn_Plant"), QRect(632, Btn_CreateBin_Top + 64, 50, 50),
                      drawPicture(Picture::Plant, 32), look::HoverSkyBlue);

    Shape1 = new QFrame(this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setGeometry(10, Btn_CreateBin_Top + 51, 674, 1);
    Shape1->setFrameShape(QFrame::NoFrame);
    Shape1->setPalette(silverLine);
    Shape1->setAutoFillBackground(true);

    Timer_Update = new QTimer(this);
    Timer_Update->setObjectName(QStringLiteral("Timer_Update"));
    Timer_Update->setInterval(kFirstCheckMs);
    connect(Timer_Update, &QTimer::timeout, this, &TFVelmarixFirmWare::Timer_UpdateTimer);
}

void TFVelmarixFirmWare::paintEvent(QPaintEvent* event) {
    // The dialogs are made once the window shows: nobody can open one before, and the first
    // paint need not wait for six windows nobody sees yet.
    if (!newProject_ && !dialogsRequested_) {
        // The window can be painted again before the queued call runs; the flag keeps a second
        // call from being queued.
        dialogsRequested_ = true;
        QTimer::singleShot(0, this, &TFVelmarixFirmWare::createDialogs);
    }
    // A white heading band behind the code, the description and the header buttons.
    QPainter p(this);
    // The band covers rows 0 to 65, and the line is drawn just below it at y = 66.
    p.fillRect(0, 0, width(), kHeaderHeight, look::HeadingStrip);
    p.setPen(QColor(220, 218, 205));
    p.drawLine(0, kHeaderHeight, width(), kHeaderHeight);
    QWidget::paintEvent(event);
}

void TFVelmarixFirmWare::Set_Lang() {
    const LangStrings& t = state_.Lang_Strings;
    look::setLabelText(L_Begin, t.text(text::Begin));
    const std::array<QLabel*, 4> steps = {L_Step_1, L_Step_2, L_Step_3, L_Step_4};
    for (int i = 0; i < 4; ++i)
        look::setLabelText(steps[i], t.text(text::Step1 + i));
    Btn_Info->setHint(t.text(text::HintInformation));
    Btn_Opz->setHint(t.text(text::HintOptions));
    Btn_Close->setHint(t.text(text::HintClose));
    Btn_Plant->setHint(t.text(text::PlantHint));
    Btn_New->setText(t.text(text::NewConfiguration));
    Btn_Open->setText(t.text(text::OpenConfiguration));
    Btn_Prm_Gen->setText(t.text(text::SetCommunication));
    Btn_PROFIBUS_GSD->setText(t.text(text::ProfibusGsd));
    Btn_CreateBin->setText(t.text(text::UpdateDevice));
    showActiveConfiguration();
}

// Shows the project name under its heading, or a hint to use step 1 while no project is named. It
// has to be called after each change of the active project, because nothing updates these labels
// by themselves.
void TFVelmarixFirmWare::showActiveConfiguration() {
    const LangStrings& t = state_.Lang_Strings;
    if (!state_.Project_Name.isEmpty()) {
        look::setLabelText(L_Name_Conf, t.text(text::OpenedConfiguration));
        look::setLabelText(L_Name_Conf_L2, state_.Project_Name);
    } else {
        look::setLabelText(L_Name_Conf, t.text(text::NoConfiguration));
        look::setLabelText(L_Name_Conf_L2, t.text(text::UseStep1));
    }
}

void TFVelmarixFirmWare::Change_Language() {
    qtTexts_.follow(state_.Language_Name);
    emit languageChanged();
}

// Writes the remembered part of the state to the data folder. It shows no message itself; the
// callers report a failure.
Status TFVelmarixFirmWare::Save_Setting() {
    return velmarix::Save_Setting(state_.Dir_Data, state_.rememberedSettings());
}

void TFVelmarixFirmWare::closeEvent(QCloseEvent* event) {
    // The program ends with this window: an open Plant window closes first, and one that is
    // still at work keeps both open, as it says.
    if (plant_ && plant_->isVisible() && !plant_->close()) {
        event->ignore();
        return;
    }
    const Status saved = Save_Setting();
    if (!saved.ok())
        services_.prompts.error(this, saved.error());
    event->accept();
}

bool TFVelmarixFirmWare::configurationIsActive() {
    if (!state_.Project_Dir().isEmpty())
        return true;
    services_.prompts.error(this, QString::fromLatin1(ProjectNotValidMessage));
    return false;
}

void TFVelmarixFirmWare::Set_Communication() {
    if (configurationIsActive())
        parGenDialog()->exec();
}

void TFVelmarixFirmWare::Save_GSD_File() {
    if (!configurationIsActive())
        return;
    Prompts& prompts = services_.prompts;
    const Result<GsdFileStep> step = GsdFileStep::prepare(state_.File_ParGen());
    if (!step.ok()) {
        prompts.error(this, messageOf(step.status(), state_.Lang_Strings));
        return;
    }
    const std::optional<QString> chosen = prompts.saveFileName(
        this, state_.Project_Dir(), QStringLiteral("Generic Station Description (*.gsd)"));
    if (!chosen)
        return;
    const fleet::WriteRecorder recorder{state_.Dir_Data, QStringLiteral("Velmarix"),
                                        state_.Lang_Strings};
    const Result<QString> written = step->write(
        *chosen,
        [&] { return prompts.question(this, state_.Lang_Strings.text(text::GsdOverwrite)); },
        [&](const QString& path, const QByteArray& text, const std::function<Status()>& write) {
            return recorder.recordThenWrite(
                {{}, {fleet::gsdWriteOf(state_.Project_Name, path, text, step->lengths())}}, write);
        });
    // A "no" to the overwrite question is the user's answer, not an error.
    if (!written.ok() && written.status().textNumber() != text::GsdOverwrite)
        prompts.error(this, messageOf(written.status(), state_.Lang_Strings));
}

void TFVelmarixFirmWare::Update_Device() {
    if (!configurationIsActive())
        return;
    Prompts& prompts = services_.prompts;
    // The image is built as ever, but an image of defaults only when the user says so.
    if (const std::optional<Status> defaults = whyImageOfDefaults(state_.File_ParGen())) {
        const LangStrings& t = state_.Lang_Strings;
        if (!prompts.question(this,
                              t.text(text::SendDefaultsQuestion).arg(messageOf(*defaults, t))))
            return;
    }
    DeviceImage deviceImage;
    if (const Status built = deviceImage.Make_Bin(state_.File_ParGen()); !built.ok()) {
        prompts.error(this, built.error());
        return;
    }
    // A stale image must never reach the device: when bank.bin cannot be written, stop here.
    if (const Status saved = deviceImage.Save_Bin(state_.Project_Dir()); !saved.ok()) {
        prompts.error(this, saved.error());
        return;
    }
    bootTcpDialog()->exec();
}

// OK has already put the choices into the state; here they are written to disk. A failed save is
// reported, yet the new options stay in force for this run, and the timer is still adjusted.
void TFVelmarixFirmWare::Show_Options() {
    if (softOptionsDialog()->exec() != QDialog::Accepted)
        return;
    if (const Status saved = Save_Setting(); !saved.ok())
        services_.prompts.error(this, messageOf(saved, state_.Lang_Strings));
    setUpdateTimer();
}

void TFVelmarixFirmWare::Create_New_Project() {
    if (newProjectDialog()->exec() == QDialog::Accepted)
        showActiveConfiguration();
}

void TFVelmarixFirmWare::Open_Project() {
    if (openConfDialog()->exec() != QDialog::Accepted)
        return;
    // The dialog object outlives exec(), so its chosen name can be read after it has closed. The
    // project must be set before the labels are refreshed from it.
    state_.setActiveProject(openConfDialog()->Name_Conf); // File_ParGen follows
    showActiveConfiguration();
}

ProgramWaitResult TFVelmarixFirmWare::Start_Program(const QString& NomeSW,
                                                    const QStringList& Parameter, bool tipo) {
    // Waits for the program within startProgramLimit_, and hands the result back for the caller to
    // judge.
    return startProgramAndWait(NomeSW, Parameter, tipo, startProgramLimit_);
}

// Brings the timer in line with the two flags and may be called repeatedly. With either flag off
// it stops. With both on it starts only when the timer is idle and no check is running, so
// pressing OK in the options again doesn't delay a check that is already due.
void TFVelmarixFirmWare::setUpdateTimer() {
    if (!state_.Enable_Internet || !state_.Enable_Update) {
        Timer_Update->stop();
        return;
    }
    // Starting it again would put the next check off by the time already waited; while a check
    // runs, its answer starts the timer.
    if (Timer_Update->isActive() || updateCheckRunning_)
        return;
    Timer_Update->start();
}

// The timer repeats by nature, so it is stopped first: the next wait counts from the answer, not
// from this firing. updateCheckRunning_ keeps setUpdateTimer from starting it in between.
void TFVelmarixFirmWare::Timer_UpdateTimer() {
    Timer_Update->stop();
    updateCheckRunning_ = true;
    // The answer may come after the window has been destroyed; the guarded pointer is then null
    // and the callback does nothing.
    QPointer<TFVelmarixFirmWare> self(this);
    services_.updateChecker.checkForNewerVersion(this, [self](bool newer) {
        if (!self)
            return;
        // Must be cleared before setUpdateTimer below, which would otherwise return without
        // starting the timer, and no further check would follow.
        self->updateCheckRunning_ = false;
        if (newer) {
            self->LL_Update->setText(
                QStringLiteral("<a href=\"%1\">%2</a>")
                    .arg(downloadPageUrl(),
                         self->state_.Lang_Strings.text(text::NewVersionLink).toHtmlEscaped()));
            self->LL_Update->show();
        } else {
            // Takes away a link that an earlier check may have shown.
            self->LL_Update->hide();
        }
        // The interval is changed while the timer is stopped, so it takes effect with the next
        // start.
        self->Timer_Update->setInterval(kLaterChecksMs);
        // The answer comes later than the firing; the options may have turned checks off since.
        self->setUpdateTimer();
    });
}

void TFVelmarixFirmWare::L_OvreltaClick() {
    services_.urlOpener.open(QUrl(homePageUrl()));
}

} // namespace velmarix::gui
