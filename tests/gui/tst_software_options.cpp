// Software Options: the language page, the switch across every window, the connection options
// and the check on demand.

#include "ConfiguratorFixture.h"

#include "gui/ClickableLabel.h"
#include "gui/TFAbout.h"
#include "gui/TFBootTCP.h"
#include "gui/TFParGen.h"
#include "gui/TFSoftOptions.h"
#include "gui/TLbButton.h"

#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QTabWidget>
#include <QTimer>

#include <sys/stat.h>

using namespace velmarix;
using namespace velmarix::gui;

namespace {

// A configurator whose LANGUAGE folder holds the given language files (with a line for text 17,
// the first step button, so a switch shows) and flags.
struct WithLanguages : Configurator {
    // Names are given without an ending. Files and flags are written before start(), so the
    // configurator finds them in place when it comes up.
    explicit WithLanguages(const QStringList& languages, const QStringList& flags = {}) {
        for (const QString& name : languages)
            write("LANGUAGE/" + name + ".lng", "STR17 = " + name.toUtf8() + " 17\r\n");
        for (const QString& flag : flags)
            writeFlag(flag);
        start();
        options = window->softOptionsDialog();
    }
    // Writes a flag whose centre (24, 24) is red and whose corner (0, 47) has the background
    // colour. The tests read those two pixels to tell which flag is shown and whether its
    // background has become transparent.
    void writeFlag(const QString& name) {
        QImage image(48, 48, QImage::Format_RGB888);
        image.fill(QColor(248, 247, 237));
        // The temporary painter ends with this statement. It must be gone before the image is
        // saved, as an image should not be read while it is being painted on.
        QPainter(&image).fillRect(4, 8, 40, 30, Qt::red);
        QVERIFY(image.save(path("LANGUAGE/" + name + ".bmp"), "BMP"));
    }
    // Gives the names in slot order and leaves out hidden slots, so a last page that is not full
    // yields a shorter list.
    QStringList slotNames() const {
        QStringList names;
        for (ClickableLabel* l : options->L_L)
            if (!l->isHidden())
                names << l->text();
        return names;
    }
    TFSoftOptions* options = nullptr;
};

} // namespace

class TestSoftwareOptions : public QObject {
    Q_OBJECT
private slots:
    void layoutAsDrawn_data();
    void layoutAsDrawn();
    void languagePages_data();
    void languagePages();
    void turningPages();
    void readableFilesAndLinksToThemAreListed();
    void flags();
    void oversizedFlagCountsAsMissing();
    void systemInstallListsTheUsersAndTheShippedLanguages();
    void choosingALanguage();
    void cancelAfterASwitchRestoresTheStoredLanguage();
    void okStoresAndTheMainWindowSaves();
    void connectionOptions();
    void checkOnDemand_data();
    void checkOnDemand();
};

void TestSoftwareOptions::layoutAsDrawn_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QRect>("geometry"); // an empty size: only the position is fixed

    QTest::newRow("L_Sel_Lang") << "L_Sel_Lang" << QRect(12, 11, 0, 0);
    QTest::newRow("I_L1") << "I_L1" << QRect(24, 40, 48, 48);
    QTest::newRow("I_L2") << "I_L2" << QRect(26, 94, 48, 48);
    QTest::newRow("I_L6") << "I_L6" << QRect(254, 148, 48, 48);
    QTest::newRow("L_L3") << "L_L3" << QRect(80, 164, 0, 0);
    // The slots run down the first column before the second: slot 3 is at the bottom left (y 164),
    // slot 4 at the top right (y 56).
    QTest::newRow("L_L4") << "L_L4" << QRect(310, 56, 0, 0);
    QTest::newRow("L_Page_Lang") << "L_Page_Lang" << QRect(220, 212, 0, 0);
    QTest::newRow("Btn_Prev") << "Btn_Prev" << QRect(12, 204, 110, 28);
    QTest::newRow("Btn_Next") << "Btn_Next" << QRect(379, 205, 110, 28);
    QTest::newRow("CB_En_Con") << "CB_En_Con" << QRect(12, 16, 0, 0);
    QTest::newRow("CB_Update") << "CB_Update" << QRect(36, 47, 0, 0);
    QTest::newRow("Btn_Check_Update") << "Btn_Check_Update" << QRect(36, 78, 204, 28);
    QTest::newRow("LL_Check_Update") << "LL_Check_Update" << QRect(40, 120, 0, 0);
    QTest::newRow("Btn_OK") << "Btn_OK" << QRect(16, 6, 110, 28);
    QTest::newRow("Btn_Cancel") << "Btn_Cancel" << QRect(134, 6, 110, 28);
}

void TestSoftwareOptions::layoutAsDrawn() {
    QFETCH(QString, control);
    QFETCH(QRect, geometry);
    WithLanguages c({"English"});
    QCOMPARE(c.options->size(), QSize(509, 373));
    QCOMPARE(c.options->PC_Options->geometry(), QRect(0, 69, 509, 264));
    const auto* widget = c.options->findChild<QWidget*>(control);
    // The control names in the table are object names, so a control that is renamed or not named
    // is caught here before its pointer is used.
    QVERIFY(widget);
    // pos() counts from the control's direct parent and not from the dialog, so the table's
    // positions cannot be compared between controls with different parents.
    QCOMPARE(widget->pos(), geometry.topLeft());
    if (!geometry.size().isEmpty())
        QCOMPARE(widget->size(), geometry.size());
}

void TestSoftwareOptions::languagePages_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("page1");
    QTest::addColumn<QString>("pageLine");
    QTest::addColumn<bool>("next");

    const QStringList six{"English", "Deutsch", "Italiano", "Français", "Español", "Polski"};
    // Nothing to choose; Next shows, as page 1 is not the last of zero pages, and turns nothing.
    QTest::newRow("none") << QStringList{} << QStringList{} << "Page 1 / 0" << true;
    // A page has six slots. Six files fill it exactly and must not open an empty second page.
    QTest::newRow("six: one page")
        << six << QStringList{"Deutsch", "English", "Español", "Français", "Italiano", "Polski"}
        << "Page 1 / 1" << false;
    // The seventh file starts page 2. Svenska sorts last, so page 1 is the same as with six files.
    QTest::newRow("seven: two pages")
        << six + QStringList{"Svenska"}
        << QStringList{"Deutsch", "English", "Español", "Français", "Italiano", "Polski"}
        << "Page 1 / 2" << true;
    // An order by character code would put English and Zulu before alba and deutsch, since
    // capitals have the lower codes.
    QTest::newRow("case does not order")
        << QStringList{"English", "deutsch", "Zulu", "alba"}
        << QStringList{"alba", "deutsch", "English", "Zulu"} << "Page 1 / 1" << false;
}

void TestSoftwareOptions::languagePages() {
    QFETCH(QStringList, files);
    WithLanguages c(files);
    c.options->show();
    QTEST(c.slotNames(), "page1");
    QTEST(c.options->L_Page_Lang->text(), "pageLine");
    QVERIFY(c.options->Btn_Prev->isHidden());
    QTEST(!c.options->Btn_Next->isHidden(), "next");
    // Holds for the row without files as well: the name comes from the language in use, not from
    // the list.
    QCOMPARE(c.options->L_Sel_Lang->text(), QStringLiteral("Selected Language : English"));
    QCOMPARE(c.options->PC_Options->currentWidget(), c.options->TS_Language);
}

void TestSoftwareOptions::turningPages() {
    QStringList thirteen;
    for (int i = 0; i < 13; ++i)
        thirteen << QStringLiteral("L%1").arg(i, 2, 10, QLatin1Char('0'));
    // 13 files make pages of 6, 6 and 1. The two digits in each name keep the order by text equal
    // to the order by number, so L12 is alone on page 3.
    WithLanguages c(thirteen);
    c.options->show();
    c.options->Btn_Next->click();
    QCOMPARE(c.options->L_Page_Lang->text(), QStringLiteral("Page 2 / 3"));
    QVERIFY(!c.options->Btn_Prev->isHidden());
    QVERIFY(!c.options->Btn_Next->isHidden());
    c.options->Btn_Next->click();
    QCOMPARE(c.slotNames(), QStringList{"L12"});
    QVERIFY(c.options->Btn_Next->isHidden());
    // Past the last page nothing turns.
    c.options->Btn_NextClick(c.options->Btn_Next);
    // The button is hidden by now, so its handler was called directly. The handler itself must
    // keep Show_Page at 3 and not rely on the button being out of reach.
    QCOMPARE(c.options->Show_Page, 3);
    c.options->Btn_Prev->click();
    c.options->Btn_Prev->click();
    QCOMPARE(c.options->L_Page_Lang->text(), QStringLiteral("Page 1 / 3"));
    QVERIFY(c.options->Btn_Prev->isHidden());
    // Each opening starts on page 1.
    c.options->Btn_Next->click();
    // Left on page 2 on purpose; only then does the next opening show that the page number is set
    // back.
    c.options->hide();
    c.options->show();
    QCOMPARE(c.options->Show_Page, 1);
}

void TestSoftwareOptions::readableFilesAndLinksToThemAreListed() {
    WithLanguages c({"English", "Locked", "Linked"});
    QVERIFY(QFile::setPermissions(c.path("LANGUAGE/Locked.lng"),
                                  QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    // A folder with the right ending must not be taken for a language.
    QVERIFY(QDir().mkpath(c.path("LANGUAGE/Folder.lng")));
    // The plain file has to go first, as QFile::link() does not overwrite an existing name.
    QVERIFY(QFile::remove(c.path("LANGUAGE/Linked.lng")));
    QVERIFY(QFile::link(c.path("LANGUAGE/English.lng"), c.path("LANGUAGE/Linked.lng")));
    // A name that starts with a dot is hidden on Unix, and a directory listing leaves it out
    // unless told otherwise. It is expected in the list all the same.
    c.write("LANGUAGE/.Hidden.lng", "STR17 = x\r\n");
    c.write("LANGUAGE/Notes.txt", "STR17 = x\r\n");
    c.options->show();
    // The files the loader takes (see tst_language_files), read-only and linked ones included.
    QCOMPARE(c.slotNames(), (QStringList{".Hidden", "English", "Linked", "Locked"}));
}

void TestSoftwareOptions::flags() {
    // The slots follow the sorted names: 0 is Deutsch with its own flag, 1 is English with the
    // FIFO, 2 is Italiano with no flag file. The last two should both fall back to DefaultFlag.
    WithLanguages c({"Deutsch", "English", "Italiano"}, {"Deutsch", "DefaultFlag"});
    // A FIFO where a flag is expected is passed over, never waited on.
    QCOMPARE(::mkfifo(QFile::encodeName(c.path("LANGUAGE/English.bmp")).constData(), 0600), 0);
    // Opening a FIFO for reading waits until someone writes to it, so a page that opened it would
    // hang in this call.
    c.options->show();
    const auto pictureOf = [&](int slot) { return c.options->I_L[slot]->pixmap().toImage(); };
    QCOMPARE(pictureOf(0).pixelColor(24, 24), QColor(Qt::red)); // its own flag
    QCOMPARE(pictureOf(0).pixelColor(0, 47).alpha(), 0);        // shown transparent
    QVERIFY(!c.options->I_L[1]->isHidden());                    // the default flag
    QVERIFY(!c.options->I_L[2]->isHidden());

    // Without a default flag, a language without its own shows its name alone.
    QVERIFY(QFile::remove(c.path("LANGUAGE/DefaultFlag.bmp")));
    // The flags are looked up when the dialog is shown, so it has to be opened again for the
    // removal to be seen.
    c.options->hide();
    c.options->show();
    QVERIFY(!c.options->I_L[0]->isHidden());
    QVERIFY(c.options->I_L[1]->isHidden());
    QVERIFY(c.options->I_L[2]->isHidden());
    // The name stays although the picture beside it is gone, so the language can still be chosen.
    QVERIFY(!c.options->L_L[2]->isHidden());
}

void TestSoftwareOptions::oversizedFlagCountsAsMissing() {
    WithLanguages c({"Deutsch", "English"}, {"DefaultFlag"});
    // 64 bytes declaring 5600 x 5600 pixels of 8-bit runs: a blue palette entry, then the end
    // of the picture at once.
    const auto le = [](quint64 value, int width) {
        // Lowest byte first, as BMP stores its numbers: le(5600, 4) gives E0 15 00 00.
        QByteArray out;
        for (int i = 0; i < width; ++i)
            out += static_cast<char>((value >> (8 * i)) & 0xFF);
        return out;
    };
    const QByteArray huge = "BM" + le(64, 4) + le(0, 4) + le(62, 4) + le(40, 4) + le(5600, 4) +
                            le(5600, 4) + le(1, 2) + le(8, 2) + le(1, 4) + le(2, 4) + le(0, 8) +
                            le(2, 4) + le(0, 4) + le(0xFF, 4) + le(0xFFFFFF, 4) + le(0x100, 2);
    // Guards the table above: a number written with the wrong width would shift all that follows,
    // and the file would then be refused for another reason than its size.
    QCOMPARE(huge.size(), 64);
    // At one byte per pixel, 5600 x 5600 comes to 31,360,000 bytes out of a file of 64. The
    // decision has to rest on the declared size, since the file itself is tiny.
    c.write("LANGUAGE/Deutsch.bmp", huge);
    c.options->show();
    // Refused before it is decoded, so the page shows the default flag in its place.
    QVERIFY(!c.options->I_L[0]->isHidden());
    // Red can only come from DefaultFlag; the huge picture has no red in it.
    QCOMPARE(c.options->I_L[0]->pixmap().toImage().pixelColor(24, 24), QColor(Qt::red));
}

void TestSoftwareOptions::systemInstallListsTheUsersAndTheShippedLanguages() {
    // Set up by hand instead of with WithLanguages, because the data folder and the marker file
    // must be there before start().
    Configurator c;
    QTemporaryDir data;
    c.options.systemDataFolder = data.path();
    // The file is empty, so its presence alone has to mark the system install.
    c.write("velmarix-system-install", "");
    c.write("LANGUAGE/English.lng", "STR17 = shipped\r\n");
    c.write("LANGUAGE/Deutsch.lng", "STR17 = shipped\r\n");
    QVERIFY(QDir().mkpath(data.path() + "/LANGUAGE"));
    // Deutsch exists in both folders. It must be listed once, and the text shown after the switch,
    // "Eigene", proves that the user's copy goes before the shipped one.
    QFile own(data.path() + "/LANGUAGE/Deutsch.lng");
    QVERIFY(own.open(QIODevice::WriteOnly));
    own.write("STR17 = Eigene\r\n");
    own.close();
    // Left empty on purpose: a language is listed for its file name, whatever the file holds.
    QFile added(data.path() + "/LANGUAGE/Polski.lng");
    QVERIFY(added.open(QIODevice::WriteOnly));
    added.close();
    c.start();
    TFSoftOptions* options = c.window->softOptionsDialog();
    options->show();
    // The inner brackets keep the commas of the list from being read as further arguments of the
    // macro.
    QCOMPARE(options->SL_Languages, (QStringList{"Deutsch.lng", "English.lng", "Polski.lng"}));
    c.prompts.answers = {true};
    // LangClick() counts slots from 1 while L_L and I_L count from 0, so this is the first name in
    // the list, Deutsch.
    options->LangClick(1);
    QCOMPARE(c.window->Btn_New->text(), QStringLiteral("Eigene"));
    // The About box tells where the user's files are.
    TFAbout* about = c.window->aboutDialog();
    about->show();
    QVERIFY(about->L_Data_Folder->isVisible());
    QVERIFY(about->L_Data_Folder->text().contains(QDir::toNativeSeparators(data.path())));
}

void TestSoftwareOptions::choosingALanguage() {
    WithLanguages c({"English", "Deutsch"});
    c.options->show();
    // No: nothing changes.
    c.prompts.answers = {false};
    // The list is sorted, so Deutsch is in slot 0 although English was named first.
    QTest::mouseClick(c.options->L_L[0], Qt::LeftButton); // Deutsch
    QCOMPARE(c.prompts.questions,
             QStringList{"Do you want to change the Language from English to Deutsch?"});
    QCOMPARE(c.window->Btn_New->text(), QStringLiteral("English 17"));

    // Yes, through the flag: every window at once; the stored language stays until OK.
    c.prompts.answers = {true};
    c.options->LangClick(1);
    QCOMPARE(c.window->Btn_New->text(), QStringLiteral("Deutsch 17"));
    // Two values are kept apart: Language_In_Use follows the switch at once, while the state keeps
    // the stored name. Cancel needs that stored name to find its way back.
    QCOMPARE(c.state.Language_Name, QStringLiteral("English"));
    QCOMPARE(c.options->Language_In_Use, QStringLiteral("Deutsch"));
    QCOMPARE(c.options->L_Sel_Lang->text(), QStringLiteral("Selected Language : Deutsch"));
    QCOMPARE(c.options->L_Page_Lang->text(), QStringLiteral("Page 1 / 1"));

    // The question is asked also for the language in use.
    c.prompts.answers = {false};
    c.options->LangClick(1);
    QCOMPARE(c.prompts.questions.last(),
             QStringLiteral("Do you want to change the Language from Deutsch to Deutsch?"));
}

void TestSoftwareOptions::cancelAfterASwitchRestoresTheStoredLanguage() {
    WithLanguages c({"English", "Deutsch"});
    c.options->show();
    c.prompts.answers = {true};
    c.options->LangClick(1);
    QCOMPARE(c.window->Btn_New->text(), QStringLiteral("Deutsch 17"));
    c.options->Btn_Cancel->click();
    // The state was never changed by the switch, so Cancel has only to load the stored language
    // into the windows again, as the next two checks show.
    QCOMPARE(c.state.Language_Name, QStringLiteral("English"));
    QCOMPARE(c.window->Btn_New->text(), QStringLiteral("English 17"));
    // The English.lng written here has text 17 and nothing else. This title checks that a text
    // without a line in the file is also right after the switch back.
    QCOMPARE(c.window->bootTcpDialog()->windowTitle(),
             QStringLiteral("Update Firmware from Etherner (UDP)"));
}

void TestSoftwareOptions::okStoresAndTheMainWindowSaves() {
    WithLanguages c({"English", "Deutsch"});
    // Set up before Btn_Opz is clicked, as these steps have to run while the dialog it opens is
    // up. The checks after the click need the dialog closed by OK.
    whenShown(c.options, [&] {
        c.prompts.answers = {true};
        c.options->LangClick(1);
        // This box has to be ticked first: without it CB_Update is disabled, and click() on a
        // disabled box does nothing.
        c.options->CB_En_Con->click();
        c.options->CB_Update->click();
        c.options->Btn_OK->click();
    });
    c.window->Btn_Opz->click();
    QCOMPARE(c.state.Language_Name, QStringLiteral("Deutsch"));
    QVERIFY(c.state.Enable_Internet);
    QVERIFY(c.state.Enable_Update);
    // The timer runs only with both options on, and it must start on OK, without a restart of the
    // program.
    QVERIFY(c.window->Timer_Update->isActive());
    const QByteArray stored = c.read("Velmarix.xml");
    QVERIFY2(stored.contains("<language>Deutsch</language>"), stored.constData());

    // Cancel stores nothing.
    whenShown(c.options, [&] {
        // Takes the tick away again. Cancel must drop that: state, timer and file all stay as the
        // OK above left them.
        c.options->CB_En_Con->click();
        c.options->Btn_Cancel->click();
    });
    c.window->Btn_Opz->click();
    QVERIFY(c.state.Enable_Internet);
    QVERIFY(c.window->Timer_Update->isActive());
    QCOMPARE(c.read("Velmarix.xml"), stored);
}

void TestSoftwareOptions::connectionOptions() {
    WithLanguages c({"English"});
    // Put into the state before show(), as the boxes are filled from it when the dialog opens.
    c.state.Enable_Internet = true;
    c.state.Enable_Update = true;
    c.options->show();
    QVERIFY(c.options->CB_Update->isEnabled());
    QVERIFY(c.options->Btn_Check_Update->isEnabled());
    // Internet off: the second box is disabled but keeps its mark, and OK stores the mark.
    c.options->CB_En_Con->click();
    QVERIFY(!c.options->CB_Update->isEnabled());
    QVERIFY(c.options->CB_Update->isChecked());
    QVERIFY(!c.options->Btn_Check_Update->isEnabled());
    c.options->Btn_OKClick();
    QVERIFY(!c.state.Enable_Internet);
    // The two marks are stored independently. The update option stays on without Internet, and it
    // is the timer that takes both into account and stops.
    QVERIFY(c.state.Enable_Update);
    QVERIFY(!c.window->Timer_Update->isActive());

    c.options->show();
    QVERIFY(!c.options->CB_En_Con->isChecked());
    c.options->CB_En_Con->click();
    // CB_Update came back ticked from the stored state, so this click takes the tick away. With
    // Internet on and updates off the button stays disabled: it needs both.
    c.options->CB_Update->click();
    QVERIFY(!c.options->Btn_Check_Update->isEnabled());
}

void TestSoftwareOptions::checkOnDemand_data() {
    QTest::addColumn<bool>("newer");
    QTest::addColumn<QString>("shown");
    QTest::newRow("newer") << true << "New Version Available. Click Here for more Details";
    QTest::newRow("none") << false << "No Update Available";
}

void TestSoftwareOptions::checkOnDemand() {
    QFETCH(bool, newer);
    QFETCH(QString, shown);
    WithLanguages c({"English"});
    c.state.Enable_Internet = c.state.Enable_Update = true;
    // Decides beforehand what the check will find, so the test does not depend on a network.
    c.checker.answer = newer;
    c.options->show();
    QVERIFY(c.options->LL_Check_Update->isHidden());
    c.options->Btn_Check_Update->click();
    // While it runs the button waits; the window goes on.
    QVERIFY(!c.options->Btn_Check_Update->isEnabled());
    // The answer comes through the event loop, after click() has returned. QTRY_VERIFY keeps that
    // loop running until the label appears or its time is up.
    QTRY_VERIFY(!c.options->LL_Check_Update->isHidden());
    QVERIFY(c.options->Btn_Check_Update->isEnabled());
    // Only a newer version gives a link; the other text has nothing to click.
    QCOMPARE(c.options->LL_Check_Update->text().contains("<a href="), newer);
    QVERIFY(c.options->LL_Check_Update->text().contains(shown));
    if (newer) {
        // Raises the signal that a click on the link would send. The address ends up in
        // urls.opened, where the test can count it.
        emit c.options->LL_Check_Update->linkActivated(
            "http://ovrelta.example/Home/download/download.asp#KH40853");
        QCOMPARE(c.urls.opened.size(), 1);
    }
    // Hidden again at the next opening.
    c.options->hide();
    c.options->show();
    QVERIFY(c.options->LL_Check_Update->isHidden());
}

QTEST_MAIN(TestSoftwareOptions)
#include "tst_software_options.moc"
