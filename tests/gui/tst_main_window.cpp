/*
 * Drives the configurator's main window and its dialogs with clicks, keys and direct calls, and
 * checks the texts shown, the program state and the files left on disk. Apart from the message box
 * test, each test builds a Configurator of its own, puts settings, language files or folders in
 * place and then calls start(), so order matters: what start() is to find must exist before it.
 * Errors, opened links and update checks are recorded by the fixture's prompts, urls and checker,
 * which the tests read afterwards. For a dialog, the test first registers an action with whenShown
 * and then clicks the button that opens it. Results that arrive through the event loop are awaited
 * with the QTRY macros.
 */
#include "ConfiguratorFixture.h"
#include "JournalEntries.h"
#include "RequireEcho.h"

#include "gui/ClickableLabel.h"
#include "gui/TFAbout.h"
#include "gui/TFBootTCP.h"
#include "gui/TFNew_Project.h"
#include "gui/TFOpenConf.h"
#include "gui/TFParGen.h"
#include "gui/TFSoftOptions.h"
#include "gui/TFVelmarixFirmWare.h"
#include "gui/TLbButton.h"
#include "gui/plant/PlantTableModel.h"
#include "gui/plant/PlantWindow.h"
#include "session/ProgramState.h"
#include "session/Session.h"

#include <QAccessible>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <functional>
#include <memory>
#include <sys/stat.h>

using namespace velmarix;
using namespace velmarix::gui;

namespace {

// Signal 0 delivers nothing; kill() then only checks that the process exists and may be signalled,
// and returns 0 if so. A child that has ended but has not been reaped still counts as running.
bool processIsRunning(long long pid) {
    return ::kill(static_cast<pid_t>(pid), 0) == 0;
}

} // namespace

// Qt Test runs the private slots in the order they are declared here. A slot ending in _data fills
// a table for the slot of the same name, which then runs once for each row. There are no data
// members, so nothing passes from one test to the next.
class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void startupInEmptyFolder();
    void layoutMatchesTheModel();
    void rememberedConfigurationWhoseFolderIsGone_data();
    void rememberedConfigurationWhoseFolderIsGone();
    void rememberedConfigurationIsRestored();
    void settingsFileNotWellFormed();
    void stepsRefusedWithoutConfiguration_data();
    void stepsRefusedWithoutConfiguration();
    void newConfigurationThroughTheDialog();
    void newConfigurationRefusals_data();
    void newConfigurationRefusals();
    void openConfigurationPreselectsAndActivates();
    void openWithEmptyListLeavesNoneActive();
    void closeWritesSettingsAndReportsFailure();
    void updateTimer();
    void okInOptionsKeepsTheUpdateTimer_data();
    void okInOptionsKeepsTheUpdateTimer();
    void okDuringACheck_data();
    void okDuringACheck();
    void homePageLinks();
    void languageChangeReachesEveryWindow();
    void startProgramEndsAtOnce();
    void startProgramOutlivesTheLimit();
    void startProgramThatCannotStart();
    void windowsTakeNoInputWhileWaiting();
    void textsFromFilesAreShownAsPlainText();
    void messageBoxesShowPlainText();
    void settingsFileThatCannotBeReadIsTold_data();
    void settingsFileThatCannotBeReadIsTold();
    void aPlantWindowAtWorkKeepsTheProgramOpen();
};

// The starting point the other tests vary: no settings file, no language file and no
// configuration, so what is compared here are the built-in defaults. The three folders are not
// made by the test, so finding them shows that they were created for it.
void TestMainWindow::startupInEmptyFolder() {
    Configurator c;
    c.start();
    for (const char* folder : {"MASTER", "PROJECTS", "LANGUAGE"})
        QVERIFY(QFileInfo(c.path(folder)).isDir());
    QCOMPARE(c.window->L_Name_Conf->text(), QStringLiteral("None Configuration Opened "));
    QCOMPARE(c.window->L_Name_Conf_L2->text(),
             QStringLiteral("Use Step1 to open or create new configuration"));
    QCOMPARE(c.state.Last_IP, QStringLiteral("192.168.2.205"));
    QCOMPARE(c.state.Language_Name, QStringLiteral("English"));
    // The timer needs two flags from the settings file, and there is no such file here;
    // updateTimer() covers the cases with one and with both.
    QVERIFY(!c.window->Timer_Update->isActive());
    // isHidden() reads the label's own state. isVisible() would also be false merely because the
    // window around it is not shown.
    QVERIFY(c.window->LL_Update->isHidden());
    QCOMPARE(c.window->windowTitle(),
             QStringLiteral("Ovrelta - Velmarix KT40853 - PROFIBUS slave / SNMP Agent "));
    QCOMPARE(c.window->L_SW_Code->text(), QStringLiteral("KT40853"));
    QCOMPARE(c.window->Btn_Info->hint(), QStringLiteral("Information"));
    QCOMPARE(c.window->Btn_CreateBin->text(), QStringLiteral("Update Device"));
    QCOMPARE(c.window->newProjectDialog()->windowTitle(),
             QStringLiteral("Create New Configuration"));
    QVERIFY(c.state.File_ParGen().isEmpty()); // no configuration: no settings-file path at all
    QVERIFY(c.prompts.errors.isEmpty());
}

// Holds the windows to exact pixel positions, so moving a control on purpose means changing the
// numbers here as well. QRect takes x, y, width and height.
void TestMainWindow::layoutMatchesTheModel() {
    Configurator c;
    c.start();
    TFVelmarixFirmWare& w = *c.window;
    QCOMPARE(w.size(), QSize(694, 396));
    // Equal minimum and maximum sizes are what keep the user from resizing the window; the Plant
    // window is checked for the opposite further down.
    QCOMPARE(w.minimumSize(), w.maximumSize());
    QCOMPARE(w.L_Ovrelta->pos(), QPoint(565, 260));
    QCOMPARE(w.L_Step_4->pos(), QPoint(16, 260));
    QCOMPARE(w.Shape1->geometry(), QRect(10, 295, 674, 1));
    QCOMPARE(w.Shape2->geometry(), QRect(80, 70, 348, 36));
    QCOMPARE(w.Btn_New->geometry(), QRect(80, 112, 170, 36));
    QCOMPARE(w.Btn_Open->geometry(), QRect(258, 112, 170, 36));
    QCOMPARE(w.Btn_CreateBin->geometry(), QRect(80, 244, 170, 36));
    QCOMPARE(w.Btn_Close->geometry(), QRect(632, 8, 50, 50));
    QCOMPARE(w.LL_Update->geometry(), QRect(208, 19, 294, 17));
    QCOMPARE(w.newProjectDialog()->size(), QSize(331, 162));
    QCOMPARE(w.newProjectDialog()->E_New_Proj->geometry(), QRect(16, 94, 297, 21));
    QCOMPARE(w.openConfDialog()->size(), QSize(377, 351));
    QCOMPARE(w.aboutDialog()->size(), QSize(406, 148));
    // The Plant window's button lies in the room below the line, clear of every other control,
    // and opens a window that can be resized, unlike the fixed dialogs.
    QCOMPARE(w.Btn_Plant->geometry(), QRect(632, 308, 50, 50));
    // Only direct children are compared, because geometry() is relative to the parent and the
    // rectangles of nested controls would be in other coordinates. isVisibleTo() tells whether a
    // control would show if the window did, so hidden controls are left out even while the window
    // itself is not up.
    for (const QWidget* other : w.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (other != w.Btn_Plant && other->isVisibleTo(&w))
            QVERIFY2(!other->geometry().intersects(w.Btn_Plant->geometry()),
                     qPrintable(other->objectName()));
    QCOMPARE(w.Btn_Plant->hint(), QStringLiteral("Plant: the converters on the network"));
    // A screen reader is given the same words as the hint.
    QCOMPARE(QAccessible::queryAccessibleInterface(w.Btn_Plant)->text(QAccessible::Name),
             w.Btn_Plant->hint());
    QTest::mouseClick(w.Btn_Plant, Qt::LeftButton);
    QVERIFY(w.plantWindow()->isVisible());
    QVERIFY(w.plantWindow()->minimumSize() != w.plantWindow()->maximumSize());

    // The open list grows with its window, the buttons keep to the right edge.
    TFOpenConf* open = w.openConfDialog();
    // Resizing starts from a shown dialog so that the layout is applied. At 500 by 400 the list
    // must measure 500 - 32 = 468 by 400 - 40 - 6 - 94 = 260, starting at 16, 94.
    open->show();
    open->resize(500, 400);
    QCOMPARE(open->ListBox1->geometry(), QRect(16, 94, 500 - 32, 400 - 40 - 6 - 94));
    // mapTo() gives the position within the dialog whatever widget the button sits in. Expected is
    // 500 - 16 - 110 = 374 across and 400 - 40 + 6 = 366 down.
    QCOMPARE(open->Btn_Cancel->mapTo(open, QPoint(0, 0)), QPoint(500 - 16 - 110, 400 - 40 + 6));
}

void TestMainWindow::rememberedConfigurationWhoseFolderIsGone_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("folder deleted") << "Gone";
    // Names that are no configuration folder name are dropped even where such a folder exists.
    QTest::newRow("parent folder") << "..";
    // Seen from PROJECTS this leads back to PROJECTS itself, so a bare test for an existing folder
    // would let it through.
    QTest::newRow("path") << "../PROJECTS";
    QTest::newRow("current folder") << ".";
}

// The name goes into the settings file before the start, which must drop it from the state.
// Closing then writes the settings anew, so the dropped name is gone from the file too and the
// next start does not meet it again.
void TestMainWindow::rememberedConfigurationWhoseFolderIsGone() {
    QFETCH(QString, name);
    Configurator c("<Conf_Settings><lastproj><projectname>" + name.toUtf8() +
                   "</projectname></lastproj></Conf_Settings>");
    c.start();
    QVERIFY(c.state.Project_Name.isEmpty());
    QVERIFY(c.state.Project_Dir().isEmpty());
    QCOMPARE(c.window->L_Name_Conf->text(), QStringLiteral("None Configuration Opened "));
    c.window->close();
    // An empty element, not a missing one: the entry stays in the file without a name.
    QVERIFY(c.read("Velmarix.xml").contains("<projectname />"));
}

void TestMainWindow::rememberedConfigurationIsRestored() {
    Configurator c(
        "<Conf_Settings><lastproj><projectname>Plant</projectname></lastproj></Conf_Settings>");
    // The folder has to be there before start(), which otherwise drops the remembered name as in
    // the test above.
    QVERIFY(QDir().mkpath(c.path("PROJECTS/Plant/bin")));
    c.start();
    QCOMPARE(c.state.Project_Dir(), c.path("PROJECTS/Plant"));
    // This is just the path: no ParGen.xml has been written, and a configuration without one is
    // still restored.
    QCOMPARE(c.state.File_ParGen(), c.path("PROJECTS/Plant/ParGen.xml"));
    QCOMPARE(c.window->L_Name_Conf->text(),
             QStringLiteral("Opened Configuration of the Converter : "));
    QCOMPARE(c.window->L_Name_Conf_L2->text(), QStringLiteral("Plant"));
}

// The file breaks off inside the language element. The word Deutsch can be read in it, yet the
// language stays English, so nothing is taken from a file that is only partly well formed.
void TestMainWindow::settingsFileNotWellFormed() {
    Configurator c("<Conf_Settings><lastlang><language>Deutsch");
    c.start();
    QCOMPARE(c.state.Language_Name, QStringLiteral("English"));
    QVERIFY(c.prompts.errors.isEmpty()); // told once the window is up, not during the start-up
    // The message arrives through the event loop, which QTRY_COMPARE keeps running until the count
    // is right or its time is up.
    QTRY_COMPARE(c.prompts.errors.size(), 1);
    QVERIFY(c.prompts.errors.front().contains("Velmarix.xml"));
    QCOMPARE(c.window->L_Name_Conf->text(), QStringLiteral("None Configuration Opened "));
}

void TestMainWindow::stepsRefusedWithoutConfiguration_data() {
    QTest::addColumn<QString>("button");
    // The rows hold object names, which the test looks up with findChild(). Renaming a button's
    // object breaks the lookup, not just the text of a failure.
    QTest::newRow("step 2") << "Btn_Prm_Gen";
    QTest::newRow("step 3") << "Btn_PROFIBUS_GSD";
    QTest::newRow("step 4") << "Btn_CreateBin";
}

void TestMainWindow::stepsRefusedWithoutConfiguration() {
    QFETCH(QString, button);
    Configurator c;
    c.start();
    c.window->findChild<TLbButton*>(button)->click();
    QCOMPARE(c.prompts.errors, QStringList{"Error! Project not Valid"});
    // The refusal must come before anything else happens: no question where to save a file, and
    // nothing made under PROJECTS.
    QVERIFY(c.prompts.saveDialogs.isEmpty());
    QCOMPARE(QDir(c.path("PROJECTS")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList());
}

void TestMainWindow::newConfigurationThroughTheDialog() {
    Configurator c;
    c.start();
    TFNew_Project* dialog = c.window->newProjectDialog();
    // The action is registered before the click because the lines after the click already expect
    // the dialog to be finished. Return in the name field has to work like OK.
    whenShown(dialog, [dialog] {
        QTest::keyClicks(dialog->E_New_Proj, "Line 4");
        QTest::keyClick(dialog->E_New_Proj, Qt::Key_Return);
    });
    c.window->Btn_New->click();
    QVERIFY(!dialog->isVisible());
    QVERIFY(QFileInfo(c.path("PROJECTS/Line 4/bin")).isDir());
    QCOMPARE(c.state.Project_Name, QStringLiteral("Line 4"));
    QCOMPARE(c.state.File_ParGen(), c.path("PROJECTS/Line 4/ParGen.xml"));
    QCOMPARE(c.window->L_Name_Conf_L2->text(), QStringLiteral("Line 4"));
    QVERIFY(c.prompts.errors.isEmpty());
    // Creating a configuration makes it active in memory only; the settings file is written when
    // the window closes.
    QVERIFY(!QFile::exists(c.path("Velmarix.xml"))); // remembered only at close
    // Recorded in the history before it was made, as velmarix-cli new records it.
    const QList<QJsonObject> entries = testing::journalEntries(c.path(""));
    // The size is checked first since entries[0] must not be read from an empty list; a failed
    // QCOMPARE leaves the function at once.
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries[0]["kind"].toString(), QStringLiteral("configuration_written"));
    QCOMPARE(entries[0]["how"].toString(), QStringLiteral("new"));
    QCOMPARE(entries[0]["configuration"].toString(), QStringLiteral("Line 4"));
    QCOMPARE(entries[0]["program"].toString(), QStringLiteral("Velmarix"));

    // The next opening starts with an empty name; Cancel changes nothing.
    whenShown(dialog, [dialog] {
        // The field is read before typing, but the verdict waits until after Cancel. A failing
        // QVERIFY leaves just this lambda, so placed earlier it would skip the Cancel click and
        // leave the dialog open.
        const bool emptied = dialog->E_New_Proj->text().isEmpty();
        QTest::keyClicks(dialog->E_New_Proj, "Other");
        dialog->Btn_Cancel->click();
        QVERIFY(emptied);
    });
    c.window->Btn_New->click();
    QCOMPARE(c.state.Project_Name, QStringLiteral("Line 4"));
    QVERIFY(!QFileInfo::exists(c.path("PROJECTS/Other")));
}

// The rows "existing" and "a file of that name" depend on the folder Plant and the file Notes that
// the test lays out. An empty name has a message of its own, and the messages are compared letter
// for letter, capitals included.
void TestMainWindow::newConfigurationRefusals_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << ""
                           << "Error! Name Project is not valid";
    QTest::newRow("existing")
        << "Plant"
        << "Error! Name project is not valid because directory already exists";
    // A question mark is allowed in a POSIX folder name, so this refusal is the program's own rule
    // and not an error from the file system.
    QTest::newRow("question mark") << "a?b"
                                   << "Error! Name project is not valid";
    QTest::newRow("parent folder") << ".."
                                   << "Error! Name project is not valid";
    QTest::newRow("a file of that name") << "Notes"
                                         << "Error! Name project is not valid";
}

void TestMainWindow::newConfigurationRefusals() {
    QFETCH(QString, name);
    QFETCH(QString, message);
    Configurator c;
    QVERIFY(QDir().mkpath(c.path("PROJECTS/Plant")));
    c.write("PROJECTS/Notes", "a plain file");
    c.start();
    TFNew_Project* dialog = c.window->newProjectDialog();
    bool stayedOpen = false;
    whenShown(dialog, [&] {
        QTest::keyClicks(dialog->E_New_Proj, name);
        dialog->Btn_OK->click();
        // Noted while the dialog is still up: after a refusal it must stay open with the typed
        // name in the field, so that the user can correct it. Cancel then ends it.
        stayedOpen = dialog->isVisible() && dialog->E_New_Proj->text() == name;
        dialog->Btn_Cancel->click();
    });
    c.window->Btn_New->click();
    QVERIFY(stayedOpen);
    QCOMPARE(c.prompts.errors, QStringList{message});
    QVERIFY(c.state.Project_Name.isEmpty());
    // The listing equals what the test laid out, so no refused name left a folder behind. The
    // parentheses around the list keep its comma from splitting the macro's arguments.
    QCOMPARE(QDir(c.path("PROJECTS")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             (QStringList{"Notes", "Plant"}));
    QCOMPARE(c.read("PROJECTS/Notes"), QByteArray("a plain file"));
    QVERIFY(testing::journalEntries(c.path("")).isEmpty()); // refused before it was recorded
}

void TestMainWindow::openConfigurationPreselectsAndActivates() {
    Configurator c(
        "<Conf_Settings><lastproj><projectname>beta</projectname></lastproj></Conf_Settings>");
    for (const char* name : {"alpha", "beta", "gamma"})
        QVERIFY(QDir().mkpath(c.path(QString("PROJECTS/%1/bin").arg(name))));
    // Neither this plain file nor the hidden folder below may turn up in the dialog's list; just
    // the three ordinary folders are expected there.
    c.write("PROJECTS/a file", "x");
    QVERIFY(QDir().mkpath(c.path("PROJECTS/.hidden")));
    c.start();
    // The remembered name differs in case from nothing here; preselection ignores ASCII case.
    c.state.setActiveProject(QStringLiteral("BETA"));

    TFOpenConf* dialog = c.window->openConfDialog();
    QStringList listed;
    QString preselected;
    whenShown(dialog, [&] {
        for (int i = 0; i < dialog->ListBox1->count(); ++i)
            listed << dialog->ListBox1->item(i)->text();
        preselected = dialog->ListBox1->currentItem()->text();
        // At this point listed is still in the order of the list box, so the index found is also
        // the row. Sorting before this would select the wrong entry.
        dialog->ListBox1->setCurrentRow(listed.indexOf("gamma"));
        dialog->Btn_OK->click();
    });
    c.window->Btn_Open->click();
    // The dialog shows the folders in directory order, which depends on the file system, so the
    // names are sorted before they are compared.
    listed.sort();
    QCOMPARE(listed, (QStringList{"alpha", "beta", "gamma"}));
    QCOMPARE(preselected, QStringLiteral("beta"));
    QCOMPARE(c.state.Project_Name, QStringLiteral("gamma"));
    QCOMPARE(c.state.Project_Dir(), c.path("PROJECTS/gamma"));
    QCOMPARE(c.state.File_ParGen(), c.path("PROJECTS/gamma/ParGen.xml"));
    QCOMPARE(c.window->L_Name_Conf_L2->text(), QStringLiteral("gamma"));
    // The file still holds beta from the constructor; the new choice reaches it when the window
    // closes.
    QCOMPARE(c.read("Velmarix.xml").contains("gamma"), false); // opening writes nothing

    // Cancel keeps everything.
    whenShown(dialog, [&] {
        // Moving the selection alone must not activate anything; that takes OK.
        dialog->ListBox1->setCurrentRow(0);
        dialog->Btn_Cancel->click();
    });
    c.window->Btn_Open->click();
    QCOMPARE(c.state.Project_Name, QStringLiteral("gamma"));

    // Nothing active: the first entry is preselected.
    c.state.setActiveProject(QString());
    whenShown(dialog, [&] {
        preselected = dialog->ListBox1->currentItem()->text();
        dialog->Btn_Cancel->click();
    });
    c.window->Btn_Open->click();
    // The expected name is read with QDir::Unsorted because the first entry in directory order
    // cannot be known beforehand: it may be any of the three.
    QCOMPARE(preselected, QDir(c.path("PROJECTS"))
                              .entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted)
                              .front());
}

void TestMainWindow::openWithEmptyListLeavesNoneActive() {
    Configurator c;
    c.start();
    // A name without a folder is made active after the start, as if the folder had been removed
    // while the program ran. OK on an empty list then has to clear it instead of keeping a
    // configuration that is gone.
    c.state.setActiveProject(QStringLiteral("Removed"));
    TFOpenConf* dialog = c.window->openConfDialog();
    // Starts at a count no list can have, so the comparison with 0 also proves that the action in
    // the dialog ran.
    int listed = -1;
    whenShown(dialog, [&] {
        listed = dialog->ListBox1->count();
        dialog->Btn_OK->click();
    });
    c.window->Btn_Open->click();
    QCOMPARE(listed, 0);
    QVERIFY(c.state.Project_Name.isEmpty());
    QVERIFY(c.state.Project_Dir().isEmpty());
    QCOMPARE(c.window->L_Name_Conf->text(), QStringLiteral("None Configuration Opened "));
}

// Two configurators: the first can write its settings, the second cannot. The address read at the
// start has to come back out in the written file.
void TestMainWindow::closeWritesSettingsAndReportsFailure() {
    Configurator c(
        "<Conf_Settings><lastipadd><ipaddress>10.1.1.1</ipaddress></lastipadd></Conf_Settings>");
    c.start();
    c.window->show();
    c.window->Btn_Close->click();
    QVERIFY(!c.window->isVisible());
    QVERIFY(c.read("Velmarix.xml").contains("<ipaddress>10.1.1.1</ipaddress>"));

    // A folder in the file's place cannot be replaced: the user is told and the window closes.
    Configurator blocked;
    blocked.start();
    // Made after the start, so reading the settings is not disturbed and the one error counted
    // below belongs to the writing. The inner folder keeps Velmarix.xml from being empty, and a
    // file cannot be renamed over a folder.
    QVERIFY(QDir().mkpath(blocked.path("Velmarix.xml/inside")));
    blocked.window->show();
    // close() returns true when the window accepts closing, so a failed write must not hold the
    // user in the program.
    QVERIFY(blocked.window->close());
    QCOMPARE(blocked.prompts.errors.size(), 1);
    QVERIFY(!blocked.window->isVisible());
}

// With both flags set, the first check is due 60000 ms, one minute, after the start; after an
// answer the interval is 7200000 ms, two hours. The timer's handler is called directly so that the
// test need not wait for either.
void TestMainWindow::updateTimer() {
    Configurator c("<Conf_Settings><lastinternet><enable_internet>1</enable_internet>"
                   "<enable_update>1</enable_update></lastinternet></Conf_Settings>");
    c.start();
    QVERIFY(c.window->Timer_Update->isActive());
    QCOMPARE(c.window->Timer_Update->interval(), 60000);

    c.checker.answer = true;
    c.window->Timer_UpdateTimer();
    QVERIFY(!c.window->Timer_Update->isActive()); // off while its check runs
    // The answer comes later through the event loop and is what starts the timer again, with the
    // longer interval.
    QTRY_VERIFY(c.window->Timer_Update->isActive());
    QCOMPARE(c.window->Timer_Update->interval(), 7200000);
    QVERIFY(!c.window->LL_Update->isHidden());
    QVERIFY(
        c.window->LL_Update->text().contains("New Version Available. Click Here for more Details"));
    QVERIFY(c.window->LL_Update->text().contains("/Home/download/download.asp#KH40853"));
    // Emitting the signal stands for a click on the link in the label, whose exact place in the
    // text the test would otherwise have to find.
    emit c.window->LL_Update->linkActivated(
        QStringLiteral("http://ovrelta.example/Home/download/download.asp#KH40853"));
    QCOMPARE(c.urls.opened.size(), 1);

    // A later answer of "nothing new" takes the notice away again; it does not stay from the
    // earlier check.
    c.checker.answer = false;
    c.window->Timer_UpdateTimer();
    QTRY_VERIFY(c.window->Timer_Update->isActive());
    QVERIFY(c.window->LL_Update->isHidden());
    QCOMPARE(c.checker.calls, 2);

    // Only one flag: the timer stays off.
    Configurator one("<Conf_Settings><lastinternet><enable_internet>1</enable_internet></"
                     "lastinternet></Conf_Settings>");
    one.start();
    QVERIFY(!one.window->Timer_Update->isActive());
}

namespace {

const QByteArray kBothChecksOn("<Conf_Settings><lastinternet><enable_internet>1</enable_internet>"
                               "<enable_update>1</enable_update></lastinternet></Conf_Settings>");

// OK in Options, as the user gives it, with `change` done in the dialog first.
void pressOkInOptions(Configurator& c, const std::function<void(TFSoftOptions*)>& change = {}) {
    // The action captures its values by copy, so it does not depend on this function's locals. The
    // change, if given, comes before OK because OK is what takes over the dialog's settings.
    TFSoftOptions* options = c.window->softOptionsDialog();
    whenShown(options, [options, change] {
        if (change)
            change(options);
        options->Btn_OK->click();
    });
    c.window->Btn_Opz->click();
}

} // namespace

// The two rows are the two intervals the timer can have: one minute while no check has run, two
// hours once one has been answered.
void TestMainWindow::okInOptionsKeepsTheUpdateTimer_data() {
    QTest::addColumn<int>("checksBefore");
    QTest::addColumn<int>("interval");
    QTest::newRow("before the first check") << 0 << 60000;
    QTest::newRow("after a check") << 1 << 7200000;
}

// The interval alone would not reveal a restart, so the remaining time is compared across a wait.
// If 59990 ms are left before it, at most 58990 may be left after OK; a restarted timer would be
// back near 60000 and fail.
void TestMainWindow::okInOptionsKeepsTheUpdateTimer() {
    QFETCH(int, checksBefore);
    Configurator c(kBothChecksOn);
    c.start();
    // Each round waits for the timer to run again, which means the check has been answered;
    // without that the remaining time below would be read from a stopped timer.
    for (int i = 0; i < checksBefore; ++i) {
        c.window->Timer_UpdateTimer();
        QTRY_VERIFY(c.window->Timer_Update->isActive());
    }
    QTEST(c.window->Timer_Update->interval(), "interval");
    const int before = c.window->Timer_Update->remainingTime();
    // Timers this long keep whole seconds: more than one has to pass to tell a restart.
    QTest::qWait(1100);
    pressOkInOptions(c);
    QVERIFY(c.window->Timer_Update->isActive());
    QTEST(c.window->Timer_Update->interval(), "interval");
    const int after = c.window->Timer_Update->remainingTime();
    QVERIFY2(after <= before - 1000,
             qPrintable(QStringLiteral("%1 ms left before OK, %2 after").arg(before).arg(after)));
    // OK must not trigger a check of its own either.
    QCOMPARE(c.checker.calls, checksBefore);
}

// The second column is the timer's state once the held answer is released, not its state right
// after OK, which is the same for both rows: off.
void TestMainWindow::okDuringACheck_data() {
    QTest::addColumn<bool>("turnOff");
    QTest::addColumn<bool>("timerAfterAnswer");
    QTest::newRow("checks stay on") << false << true;
    QTest::newRow("checks turned off") << true << false;
}

void TestMainWindow::okDuringACheck() {
    QFETCH(bool, turnOff);
    Configurator c(kBothChecksOn);
    // With answers held back, the check stays open until answerHeld(), which gives the test time
    // to press OK in the middle of it.
    c.checker.holdAnswers = true;
    c.start();
    c.window->Timer_UpdateTimer();
    QVERIFY(!c.window->Timer_Update->isActive());
    pressOkInOptions(c, [turnOff](TFSoftOptions* options) {
        if (turnOff)
            options->CB_Update->click();
    });
    QCOMPARE(c.state.Enable_Update, !turnOff);
    // The running check's answer starts the timer, with the later interval; OK starts none.
    QVERIFY(!c.window->Timer_Update->isActive());
    c.checker.answerHeld();
    QTEST(c.window->Timer_Update->isActive(), "timerAfterAnswer");
    // The longer interval is set for either row, even where the answer leaves the timer stopped
    // because checks were turned off meanwhile.
    QCOMPARE(c.window->Timer_Update->interval(), 7200000);
    QCOMPARE(c.checker.calls, 1);
}

void TestMainWindow::homePageLinks() {
    Configurator c;
    c.start();
    QTest::mouseClick(c.window->L_Ovrelta, Qt::LeftButton);
    TFAbout* about = c.window->aboutDialog();
    about->show();
    QTest::mouseClick(about->Label4, Qt::LeftButton);
    QTest::mouseClick(about->Image2, Qt::LeftButton);
    const QUrl home(QStringLiteral("http://ovrelta.example/HOME/default.asp?frompg=KT40853"));
    // One click in the main window and two in the About dialog must lead to the same address, in
    // all exactly three openings.
    QCOMPARE(c.urls.opened, (QList<QUrl>{home, home, home}));
    QCOMPARE(about->findChild<QLabel*>("Label10")->text(), QStringLiteral("1.000"));
    QCOMPARE(about->findChild<QLabel*>("Label12")->text(), QStringLiteral("KM40853"));
    QCOMPARE(about->findChild<QLabel*>("Label2")->text(),
             QStringLiteral("PROFIBUS slave / SNMP Agent - Converter"));
    // result() can be read after the dialog has closed; Accepted shows that the button ended it by
    // accepting.
    about->LbButton1->click();
    QCOMPARE(about->result(), int(QDialog::Accepted));
}

void TestMainWindow::languageChangeReachesEveryWindow() {
    Configurator c;
    // The language file holds single-byte Latin-1 characters: \xF6 is ö and \xE4 is ä. The literal
    // is split after \xF6 because a hex escape takes as many hex digits as follow, and the two
    // letters f of "öffnen" would be read as part of it.
    c.write("LANGUAGE/Deutsch.lng",
            "STR17 = Neue Konfiguration\nSTR9 = Keine Konfiguration\n"
            "STR38 = Neue Konfiguration anlegen\nSTR86 = Kommunikation\nSTR46 = Konfiguration \xF6"
            "ffnen\nSTR70 = Ger\xE4t aktualisieren\nSTR73 = Anpingen\n");
    c.start();
    c.state.Language_Name = QStringLiteral("Deutsch");
    // Two steps are needed after the name changes: Load_Language reads the texts into the state,
    // and Change_Language puts them on the windows.
    velmarix::Load_Language(c.state);
    c.window->Change_Language();
    QCOMPARE(c.window->Btn_New->text(), QStringLiteral("Neue Konfiguration"));
    QCOMPARE(c.window->L_Name_Conf->text(), QStringLiteral("Keine Konfiguration"));
    // No entry in the file covers this text, so the English one stays; the About title below is
    // another such case.
    QCOMPARE(c.window->Btn_Open->text(), QStringLiteral("Open Configuration"));
    QCOMPARE(c.window->newProjectDialog()->windowTitle(),
             QStringLiteral("Neue Konfiguration anlegen"));
    QCOMPARE(c.window->openConfDialog()->windowTitle(), QStringLiteral("Konfiguration öffnen"));
    QCOMPARE(c.window->parGenDialog()->windowTitle(), QStringLiteral("Kommunikation"));
    QCOMPARE(c.window->aboutDialog()->windowTitle(), QStringLiteral("About..."));
    QCOMPARE(c.window->bootTcpDialog()->windowTitle(), QStringLiteral("Gerät aktualisieren"));
    QCOMPARE(c.window->bootTcpDialog()->Btn_Ping->text(), QStringLiteral("Anpingen"));
    // The file is replaced and loaded again under the same language name, this time with texts for
    // the Plant window, including a column heading that comes from its table model.
    c.write("LANGUAGE/Deutsch.lng", "STR403 = Suchen\nSTR412 = Adresse\n");
    velmarix::Load_Language(c.state);
    c.window->Change_Language();
    QCOMPARE(c.window->plantWindow()->Btn_Scan->text(), QStringLiteral("Suchen"));
    QCOMPARE(c.window->plantWindow()->model().headerData(0, Qt::Horizontal, Qt::DisplayRole),
             QVariant(QStringLiteral("Adresse")));
}

void TestMainWindow::startProgramEndsAtOnce() {
    Configurator c;
    c.start();
    // The program ends by itself well inside the limit, so the wait returns with Ended and no
    // limit has to be set.
    const ProgramWaitResult r = c.window->Start_Program(QStringLiteral("/bin/true"), {}, false);
    QCOMPARE(r.outcome, ProgramWaitResult::Outcome::Ended);
}

void TestMainWindow::startProgramOutlivesTheLimit() {
    Configurator c;
    c.start();
    // A short limit keeps the test quick: the program sleeps for 30 seconds, so after 200 ms it is
    // certain to be still running.
    c.window->setStartProgramLimit(std::chrono::milliseconds(200));
    const ProgramWaitResult r =
        c.window->Start_Program(QStringLiteral("/bin/sleep"), {QStringLiteral("30")}, false);
    QCOMPARE(r.outcome, ProgramWaitResult::Outcome::StillRunning);
    QVERIFY(processIsRunning(r.processId));
    c.window.reset(); // the configurator's windows and the program's handle go; the program stays
    // Asked again after the window is destroyed. The signal that follows ends the sleeping
    // program, which would otherwise outlive the test.
    QVERIFY(processIsRunning(r.processId));
    ::kill(static_cast<pid_t>(r.processId), SIGTERM);
}

void TestMainWindow::startProgramThatCannotStart() {
    Configurator c;
    c.start();
    const ProgramWaitResult r =
        c.window->Start_Program(c.path("TCP_40853_Update"), {"1.2.3.4"}, false);
    // Nothing of that name was put into the folder. The failure is reported in the result alone,
    // without a message box, so telling the user is left to the caller.
    QCOMPARE(r.outcome, ProgramWaitResult::Outcome::NotStarted);
    QVERIFY(c.prompts.errors.isEmpty());
}

void TestMainWindow::windowsTakeNoInputWhileWaiting() {
    Configurator c;
    c.start();
    c.window->show();
    // The click inside the timer needs a window that is really on screen; otherwise its being
    // ignored would prove little.
    QVERIFY(QTest::qWaitForWindowExposed(c.window.get()));
    c.window->setStartProgramLimit(std::chrono::milliseconds(400));
    bool clickedWhileWaiting = false;
    // Set to fire at 100 ms, inside the 400 ms that Start_Program waits. It can only run then if
    // the wait keeps the event loop going.
    QTimer::singleShot(100, c.window.get(), [&] {
        QTest::mouseClick(c.window->L_Ovrelta, Qt::LeftButton);
        clickedWhileWaiting = true;
    });
    const ProgramWaitResult r =
        c.window->Start_Program(QStringLiteral("/bin/sleep"), {QStringLiteral("30")}, false);
    ::kill(static_cast<pid_t>(r.processId), SIGTERM);
    // Without this flag the empty list of links below could simply mean that the click was never
    // made.
    QVERIFY(clickedWhileWaiting);
    QVERIFY(c.urls.opened.isEmpty());
    // Afterwards the window takes input again.
    QTest::mouseClick(c.window->L_Ovrelta, Qt::LeftButton);
    QCOMPARE(c.urls.opened.size(), 1);
}

// This supplies main(). It needs just the class declaration above, so test functions may also be
// defined after it.
QTEST_MAIN(TestMainWindow)
void TestMainWindow::textsFromFilesAreShownAsPlainText() {
    // Markup in a language file and in a configuration's name is text like any other.
    Configurator c("<Conf_Settings><lastproj><projectname>&lt;b&gt;x</projectname></lastproj></"
                   "Conf_Settings>");
    // Written before the start so that the first texts shown already contain markup. The entities
    // in the settings file decode to the name <b>x, and the folder made below must carry exactly
    // that name for the configuration to be restored.
    c.write("LANGUAGE/English.lng", "STR11 = <b>Opened</b><br>\nSTR2 = <i>Step</i>\n"
                                    "STR12 = <b>Info</b>\nSTR38 = <h1>New</h1>\n");
    QVERIFY(QDir().mkpath(c.path("PROJECTS/<b>x/bin")));
    c.start();
    QCOMPARE(c.window->L_Name_Conf_L2->text(), QStringLiteral("<b>x"));
    QCOMPARE(c.window->L_Name_Conf->text(), QStringLiteral("<b>Opened</b><br>"));

    const QList<QWidget*> windows{c.window.get(), c.window->newProjectDialog(),
                                  c.window->openConfDialog(), c.window->aboutDialog(),
                                  c.window->parGenDialog()};
    for (QWidget* window : windows) {
        window->show(); // the dialogs set some texts when shown
        for (const QLabel* label : window->findChildren<QLabel*>()) {
            if (label == c.window->LL_Update || label->text().isEmpty())
                continue; // the update link is markup built from escaped text
            // A QLabel left on automatic format guesses from its content and would render these
            // tags; PlainText rules that out whatever the text is.
            QVERIFY2(label->textFormat() == Qt::PlainText,
                     qPrintable(window->objectName() + "/" + label->objectName()));
        }
        window->hide();
    }
    // A hint shows as typed too.
    QCOMPARE(c.window->Btn_Info->hint(), QStringLiteral("<b>Info</b>"));
    // A tool tip has no format setting and Qt renders text that looks like markup, so the tags
    // must be escaped there, while hint() still returns the text as given.
    QVERIFY2(c.window->Btn_Info->toolTip().contains("&lt;b&gt;Info&lt;/b&gt;"),
             qPrintable(c.window->Btn_Info->toolTip()));
}

void TestMainWindow::messageBoxesShowPlainText() {
    // The real prompts are used here, not the fixture's recorder, since the message box itself is
    // what is being checked.
    QtPrompts prompts;
    Qt::TextFormat format = Qt::AutoText;
    QString shown;
    // Scheduled before error() is called, because that call does not return until the box is
    // closed. The lambda runs in the box's own event loop, reads it and accepts it.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        format = box->textFormat();
        shown = box->text();
        box->accept();
    });
    prompts.error(nullptr, QStringLiteral("Cannot write \"<b>x</b>\": No space left on device"));
    // The variable began as AutoText, so this also fails if the box was never reached.
    QCOMPARE(format, Qt::PlainText);
    QCOMPARE(shown, QStringLiteral("Cannot write \"<b>x</b>\": No space left on device"));
}

void TestMainWindow::settingsFileThatCannotBeReadIsTold_data() {
    // A default-constructed QByteArray is null, which differs from an empty one; the test uses
    // that to tell the FIFO row from the rows with contents.
    QTest::addColumn<QByteArray>("contents"); // null: a FIFO in its place
    QTest::addColumn<QString>("told");
    const QByteArray german =
        "<Conf_Settings><lastlang><language>Deutsch</language></lastlang></Conf_Settings>";
    // The German settings are complete in this row and the next, so the language would change if
    // the part after the declaration or comment were used.
    QTest::newRow("declaration first") << "<?xml version=\"1.0\"?>" + german << "could not be read";
    QTest::newRow("comment first") << "<!-- saved by hand -->" + german << "could not be read";
    QTest::newRow("FIFO") << QByteArray() << "not a regular file";
    // 2 << 20 is 2097152, so two mebibytes of spaces follow settings that are fine in themselves;
    // the size alone is the ground for refusing them.
    QTest::newRow("far too large") << german + QByteArray(2 << 20, ' ') << "larger than";
}

void TestMainWindow::settingsFileThatCannotBeReadIsTold() {
    QFETCH(QByteArray, contents);
    QFETCH(QString, told);
    Configurator c;
    // With this language file in place, an English window shows that the settings were not used,
    // rather than that German was unavailable.
    c.write("LANGUAGE/Deutsch.lng", "STR9 = Keine Konfiguration\n");
    if (contents.isNull())
        QCOMPARE(::mkfifo(QFile::encodeName(c.path("Velmarix.xml")).constData(), 0600), 0);
    else
        c.write("Velmarix.xml", contents);
    // Opening a FIFO for reading normally blocks until someone opens it for writing, and nobody
    // does here, so a plain open would hang the start.
    c.start(); // never waits on the file
    QCOMPARE(c.state.Language_Name, QStringLiteral("English"));
    QCOMPARE(c.window->L_Name_Conf->text(), QStringLiteral("None Configuration Opened "));
    // One message is expected, and it has to name both the file and the reason given in the row.
    QTRY_COMPARE(c.prompts.errors.size(), 1);
    QVERIFY2(c.prompts.errors.front().contains("Velmarix.xml") &&
                 c.prompts.errors.front().contains(told),
             qPrintable(c.prompts.errors.front()));
}

// Closing the main window ends the program, and with it the Plant window: while that one is at
// work both stay open and the user is told why, so no update is cut off behind their back and
// the rollout lock is not let go while transfers still run. Once the work has ended both close.
void TestMainWindow::aPlantWindowAtWorkKeepsTheProgramOpen() {
    REQUIRE_ECHO();
    Configurator c;
    c.start();
    TFVelmarixFirmWare& w = *c.window;
    w.show();
    QTest::mouseClick(w.Btn_Plant, Qt::LeftButton);
    PlantWindow* plant = w.plantWindow();
    // Created before the scan starts so that it is already listening when the work ends.
    QSignalSpy finished(plant, &PlantWindow::workFinished);
    // No converter answers here, so looking at a /22 takes seconds.
    plant->E_Range->setText("127.0.31.0/22");
    plant->scan();
    QVERIFY(plant->busy());
    // close() returns false when a window refuses to close, and a refusal must leave both windows
    // on screen with one note to the user.
    QVERIFY(!w.close());
    QVERIFY(w.isVisible());
    QVERIFY(plant->isVisible());
    QCOMPARE(c.prompts.notes.size(), 1);
    plant->stop();
    plant->stop();
    // wait() needs a signal that arrives after it is called, so this relies on the work ending
    // through the event loop and not inside stop(). It gives up after 30 seconds.
    QVERIFY(finished.wait(30000));
    // The same call that was refused above now succeeds, and it takes the Plant window with it.
    QVERIFY(w.close());
    QVERIFY(!plant->isVisible());
}

#include "tst_main_window.moc"
