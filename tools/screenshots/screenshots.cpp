// Renders the configurator's windows to PNG files, each in a typical state, for review.

#include "FakeServices.h"
#include "HttpTestServer.h"
#include "ScriptedPinger.h"
#include "ShippedLanguages.h"
#include "VersionReplies.h"
#include "gui/Prompts.h"
#include "gui/TFAbout.h"
#include "gui/TFBootTCP.h"
#include "gui/TFNew_Project.h"
#include "gui/TFOpenConf.h"
#include "gui/TFParGen.h"
#include "gui/TFSoftOptions.h"
#include "gui/TFVelmarixFirmWare.h"
#include "gui/TLbButton.h"
#include "gui/UpdateChecker.h"
#include "gui/VersionChecker.h"
#include "localisation/TextIds.h"
#include "pargen/ParGenFile.h"
#include "platform/UrlOpener.h"
#include "projects/ProjectFolders.h"
#include "session/Session.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEnterEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

using namespace velmarix;
using namespace velmarix::gui;

namespace {

// Blocks until a ping that has been started ends. The signal is connected first and the loop
// entered only while isPinging() holds: if the ping had already ended, no further pingFinished
// would come to quit the loop, and exec() would not return.
void waitForPing(TFBootTCP& dialog) {
    QEventLoop loop;
    QObject::connect(&dialog, &TFBootTCP::pingFinished, &loop, &QEventLoop::quit);
    if (dialog.isPinging())
        loop.exec();
}

// A message box as the configurator shows it: plain text.
void saveMessage(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                 const QString& folder, const QString& name);

// Shows the window without blocking, lets the pending layout and paint events run, then renders
// the widget itself rather than the screen. The window stays shown afterwards, so a caller that
// wants it gone must hide it.
void save(QWidget* window, const QString& folder, const QString& name) {
    window->show();
    QApplication::processEvents();
    window->grab().save(folder + "/" + name + ".png");
    QTextStream(stdout) << folder << "/" << name << ".png\n";
}

void saveMessage(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                 const QString& folder, const QString& name) {
    // The box lives only for this call, so it disappears on return and callers have nothing to
    // hide.
    QMessageBox box(icon, QStringLiteral("Velmarix"), text, QMessageBox::Ok, parent);
    // Qt's default would guess the format and could render a text containing tags as rich text.
    box.setTextFormat(Qt::PlainText);
    save(&box, folder, name);
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(out);
    // The session is opened on this temporary folder, which is deleted when main returns. It is
    // declared ahead of the state and the windows, so it is destroyed after them.
    QTemporaryDir root;
    ProgramState state;
    FakePrompts prompts;
    FakeUrlOpener urls;
    FakeUpdateChecker checker; // its flags are off: the automatic check never runs here
    const Startup startup = openSession(state, root.path());
    TFVelmarixFirmWare window(state, {prompts, urls, checker}, startup.notice);
    // Taken before any project folder is created or made active, so this shot has to stay ahead of
    // the lines below.
    save(&window, out, "main_no_configuration");

    for (const char* name : {"Line 4 Packaging", "Boiler House", "Test Bench"})
        (void)createProjectFolder(state.Dir_Projects, QString::fromLatin1(name));
    // The state does not redraw the window here: each change of active project in this function is
    // followed by Set_Lang() before the next shot of the main window.
    state.setActiveProject(QStringLiteral("Boiler House"));
    window.Set_Lang();
    save(&window, out, "main_configuration_active");

    save(window.aboutDialog(), out, "about");
    window.aboutDialog()->hide();
    save(window.newProjectDialog(), out, "new_configuration");
    // The dialog is still shown from the previous shot, so the second grab differs from it only by
    // the typed name.
    window.newProjectDialog()->E_New_Proj->setText(QStringLiteral("Line 5"));
    save(window.newProjectDialog(), out, "new_configuration_typed");
    window.newProjectDialog()->hide();
    save(window.openConfDialog(), out, "open_configuration");
    window.openConfDialog()->resize(480, 420);
    save(window.openConfDialog(), out, "open_configuration_resized");
    window.openConfDialog()->hide();

    TFParGen* parGen = window.parGenDialog();
    save(parGen, out, "set_communication_defaults");
    // 300 is above 255, the largest value an IPv4 octet can hold. Index 2 is the third box, and
    // the message below uses the same offset, ErrorIp1 + 2, so the two must change together.
    parGen->E_IP[2]->setText(QStringLiteral("300"));
    parGen->E_Profinet_Name_Station->setText(QStringLiteral("boiler-plc"));
    save(parGen, out, "set_communication_refused_value");
    QMessageBox refused(QMessageBox::Critical, QStringLiteral("Velmarix"),
                        state.Lang_Strings.text(text::ErrorIp1 + 2), QMessageBox::Ok, parGen);
    save(&refused, out, "set_communication_refused_message");
    parGen->hide();

    // Markup in a configuration's name is shown as typed.
    (void)createProjectFolder(state.Dir_Projects, QStringLiteral("<b>Bold</b> & <i>odd</i>"));
    state.setActiveProject(QStringLiteral("<b>Bold</b> & <i>odd</i>"));
    window.Set_Lang();
    save(&window, out, "main_markup_in_name_as_text");
    state.setActiveProject(QStringLiteral("Boiler House"));
    window.Set_Lang();

    // A hand-made ParGen.xml whose values cannot be read, and a full disk.
    const QString parGenPath = state.File_ParGen();
    saveMessage(parGen, QMessageBox::Critical,
                valuesIgnoredReason(parGenPath) +
                    QStringLiteral(" The defaults are shown; OK will replace the file with the "
                                   "values shown."),
                out, "set_communication_unread_values_notice");
    // The failure is only literal text put into the message; no disk is filled and nothing is
    // written here.
    saveMessage(parGen, QMessageBox::Critical,
                QStringLiteral("Cannot write \"%1\": No space left on device")
                    .arg(QDir::toNativeSeparators(parGenPath)),
                out, "set_communication_full_disk");

    // Closed through Cancel with the pointer on it, opened again: Cancel is not lit.
    parGen->show();
    // Lets the dialog be laid out before the button's position is mapped to global coordinates.
    QApplication::processEvents();
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), parGen->Btn_Cancel->mapToGlobal(QPoint(5, 5)));
    // sendEvent() delivers the event before it returns, so the button has handled the pointer's
    // entry by the time it is clicked. No real pointer is needed.
    QApplication::sendEvent(parGen->Btn_Cancel, &enter);
    parGen->Btn_Cancel->click();
    save(parGen, out, "set_communication_reopened_after_cancel");
    parGen->hide();

    // Update Device: before a ping, during one, its two results, and page 2.
    state.Last_IP = QStringLiteral("192.168.2.205");
    // Stands in for starting a program: it ignores its arguments and reports success, so no
    // updater runs while the shots are taken.
    const auto startNothing = [](const QString&, const QStringList&, bool) { return true; };
    using namespace std::chrono_literals;
    // This dialog's pings go to a scripted device, "n" here for the shots without an answer and
    // "y" further down for the one that is found.
    TFBootTCP silent(&window, state, prompts, startNothing, scriptedPingers(ScriptedDevice("n")));
    save(&silent, out, "update_device_page1");
    silent.Btn_Ping->click();
    // Override cursors are stacked, so this needs the matching restore below; without it the busy
    // cursor would stay on for the later windows.
    QApplication::setOverrideCursor(Qt::BusyCursor);
    save(&silent, out, "update_device_pinging");
    QApplication::restoreOverrideCursor();
    // Short limits bring the "not found" result quickly. They are set only after the pinging shot,
    // which needs a ping still under way when the window is grabbed.
    silent.setPingLimits(PingLimits{5ms, 20ms, 2});
    silent.hide();
    silent.show();
    silent.Btn_Ping->click();
    waitForPing(silent);
    save(&silent, out, "update_device_not_found");
    silent.hide();

    TFBootTCP answering(&window, state, prompts, startNothing,
                        scriptedPingers(ScriptedDevice("y")));
    answering.show();
    answering.Btn_Ping->click();
    // The ping has to end before the shot of its result and before Next is clicked for page 2.
    waitForPing(answering);
    save(&answering, out, "update_device_found");
    answering.Btn_Next->click();
    answering.CB_Read_Firm->setChecked(false);
    save(&answering, out, "update_device_page2");
    answering.hide();
    saveMessage(&window, QMessageBox::Critical, state.Lang_Strings.text(text::DeviceNotInNetwork),
                out, "update_device_not_in_network");

    QFileDialog saveDialog(&window, QString(), state.Project_Dir(),
                           QStringLiteral("Generic Station Description (*.gsd)"));
    saveDialog.setAcceptMode(QFileDialog::AcceptSave);
    // A native dialog is drawn by the system and not by Qt, so grab() could not render it.
    saveDialog.setOption(QFileDialog::DontUseNativeDialog);
    save(&saveDialog, out, "gsd_save_dialog");

    // Software Options with the shipped languages and two more (seven: two pages), and the
    // version check against a server of our own on 127.0.0.1.
    const QDir shipped(QCoreApplication::applicationDirPath() + QStringLiteral("/LANGUAGE"));
    // The languages come from the LANGUAGE folder beside the executable. QFile::copy() does not
    // overwrite, so a file already in Dir_Language stays as it is.
    for (const QString& file : shipped.entryList({"*.lng", "*.bmp"}, QDir::Files))
        QFile::copy(shipped.filePath(file), state.Dir_Language + "/" + file);
    // Both extras are copies of English.lng under another name: they lengthen the list of
    // languages, but their texts are English.
    for (const char* extra : {"Nederlands", "Polski"})
        QFile::copy(shipped.filePath("English.lng"),
                    state.Dir_Language + "/" + QString::fromLatin1(extra) + ".lng");
    const VersionReply& newer = versionReply("newer");
    // Server and checker are declared before the options dialog, so they are destroyed after it.
    HttpTestServer server({newer.status, newer.body, {}, false});
    VersionChecker versionChecker(server.url());
    TFSoftOptions options(&window, state, prompts, versionChecker, urls, {[] {}, [] {}});
    save(&options, out, "options_language_page1");
    options.Btn_Next->click();
    save(&options, out, "options_language_page2");
    options.hide();
    {
        // The question is joined from three translated pieces with the two language names between
        // them: From, "English", To, "Deutsch", End. The braces destroy the box before the options
        // dialog is shown again.
        QMessageBox question(QMessageBox::Question, QStringLiteral("Velmarix"),
                             state.Lang_Strings.text(text::AskLanguageFrom) + "English" +
                                 state.Lang_Strings.text(text::AskLanguageTo) + "Deutsch" +
                                 state.Lang_Strings.text(text::AskLanguageEnd),
                             QMessageBox::Yes | QMessageBox::No, &window);
        question.setTextFormat(Qt::PlainText);
        save(&question, out, "options_language_question");
    }
    // Both flags are set before the dialog is shown, so it opens with them already on.
    state.Enable_Internet = state.Enable_Update = true;
    options.show();
    options.PC_Options->setCurrentWidget(options.TS_Con_Options);
    save(&options, out, "options_connection_before_check");
    {
        QEventLoop loop;
        // Connected before the click so the signal cannot be missed. Unlike waitForPing(), nothing
        // checks whether work is still running, so this relies on versionChecked arriving once the
        // loop runs, after click() has returned.
        QObject::connect(&options, &TFSoftOptions::versionChecked, &loop, &QEventLoop::quit);
        options.Btn_Check_Update->click();
        loop.exec();
    }
    save(&options, out, "options_connection_after_check");
    options.hide();

    // Every window in each shipped language.
    for (const char* language : kShippedLanguages) {
        // The order matters: the name selects the language, Load_Language() works from the state,
        // and only then are the windows given their texts. The options dialog was built here and
        // not by the main window, so it gets its own Set_Lang().
        state.Language_Name = QString::fromUtf8(language);
        Load_Language(state);
        window.Change_Language();
        options.Set_Lang();
        // For a language named English the suffix is "_English" and the first file is
        // main_English.png, so the shots of one language do not overwrite those of another.
        const QString suffix = "_" + QString::fromUtf8(language);
        save(&window, out, "main" + suffix);
        save(parGen, out, "set_communication" + suffix);
        parGen->hide();
        TFBootTCP* boot = window.bootTcpDialog();
        save(boot, out, "update_device_page1" + suffix);
        // Sets by hand the flag that a successful ping leaves set, so page 2 can be reached
        // without pinging in each language.
        boot->Esegui_Ping = true;
        boot->LbButton2Click();
        save(boot, out, "update_device_page2" + suffix);
        boot->hide();
        save(&options, out, "options_language" + suffix);
        options.PC_Options->setCurrentWidget(options.TS_Con_Options);
        save(&options, out, "options_connection" + suffix);
        options.hide();
    }
    return 0;
}
