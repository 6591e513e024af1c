/*
 * Drives the Set Communication dialog through its widgets and checks what it shows, what it asks
 * or reports, and what it leaves in the ParGen.xml of configuration "P". A test builds a
 * SetCommunication, optionally with the content of that file, and calls open(), which makes the
 * dialog read the file and gives the focus that typed keys need. Fields are then changed by key,
 * clipboard, drop or setText, and OK or Cancel is clicked. Messages and questions gather in
 * prompts, which also holds the answers to give, so their counts add up over several openings of
 * one dialog.
 */
#include "ConfiguratorFixture.h"
#include "JournalEntries.h"

#include <QJsonArray>

#include "gui/TFParGen.h"
#include "gui/TLbButton.h"
#include "pargen/ParGenFile.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCursor>
#include <QEnterEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QMimeData>

using namespace velmarix;
using namespace velmarix::gui;

namespace {

// The Set Communication dialog of the active configuration "P".
class SetCommunication : public ActiveProject {
public:
    // With no argument the configuration has no ParGen.xml, and the dialog opens with the default
    // fields. The dialog is taken from the window and is not deleted here; one test opens the same
    // object several times, so its state carries over from one opening to the next.
    explicit SetCommunication(const QByteArray& parGen = {}) : ActiveProject(parGen) {
        dialog = window->parGenDialog();
    }
    // Opens the dialog as the Step 2 button does, without a modal loop.
    void open() {
        dialog->show();
        QApplication::setActiveWindow(dialog);
        // Qt has a focus widget only while one of its windows is active, so type() depends on this
        // wait. A failing QVERIFY here returns from open() alone: the test is marked as failed,
        // but the calling test function carries on.
        QVERIFY(QTest::qWaitForWindowActive(dialog));
    }
    // Types as a user does: each key goes to whatever has the focus.
    static void type(const QString& keys) {
        // The focus widget is looked up anew for each key, since a full stop can move the focus in
        // the middle of a string. Keys must be Latin-1 characters; toLatin1() turns others into 0.
        for (QChar c : keys)
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    }
    // Uses setText, so no key events are sent, the focus stays where it is and the full stop chain
    // plays no part. This lets a test set texts for the checks behind OK directly.
    void setAll(const ParGenFields& f) {
        for (int i = 0; i < 4; ++i) {
            dialog->E_IP[i]->setText(f.ip[i]);
            dialog->E_SM[i]->setText(f.mask[i]);
            dialog->E_GAT[i]->setText(f.gateway[i]);
        }
        dialog->CB_EN_GAT->setChecked(f.gatewayEnabled);
        dialog->E_Profinet_Name_Station->setText(f.stationName);
        dialog->E_ID_DEV_PROFI_Slave->setText(f.slaveId);
        dialog->E_B_IN_PROFI_Slave->setText(f.bytesIn);
        dialog->E_B_OUT_PROFI_Slave->setText(f.bytesOut);
    }
    TFParGen* dialog = nullptr;
};

} // namespace

// Lets ParGenFields be a column of test data, as checksRefuseInOrder_data needs. The macro has to
// stand outside any namespace and before the type's first use as a column.
Q_DECLARE_METATYPE(ParGenFields)

class TestSetCommunication : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs these slots in the order declared. One ending in _data is no test of its own:
    // it supplies the rows for the slot with the same name without that ending, which then runs
    // once per row.
    void layoutAndTexts();
    void opensWithDefaultsOrTheFile();
    void fullStopChain();
    void fullStopInLastGatewayFieldIsSwallowed();
    void tabOrder();
    void checksRefuseInOrder_data();
    void checksRefuseInOrder();
    void storesTextsAsTyped();
    void stationName();
    void cancelAsksOnlyAfterAChange();
    void notWellFormedFileKeepsTheFields();
    void failedWriteKeepsTheDialogOpen();
    void okIsRecordedBeforeItIsWritten_data();
    void okIsRecordedBeforeItIsWritten();
    void stepTwoOpensTheDialog();
    void unreadValuesAreToldAtEachOpening();
    void stationNameLettersBecomeLowerCaseHoweverEntered_data();
    void stationNameLettersBecomeLowerCaseHoweverEntered();
    void pictureButtonIsLitOnlyUnderThePointer();
};

// Runs without open(), so sizes and texts must already be right once the dialog is built. Each
// geometry counts from the widget's own parent, which is why the positions of fields and group
// boxes cannot be compared directly.
void TestSetCommunication::layoutAndTexts() {
    SetCommunication s;
    TFParGen* d = s.dialog;
    QCOMPARE(d->size(), QSize(312, 533));
    QCOMPARE(d->GB_PROFINET->geometry(), QRect(8, 70, 296, 244));
    QCOMPARE(d->GB_PROFIBUS_Slave->geometry(), QRect(8, 320, 296, 159));
    QCOMPARE(d->Btn_OK->geometry(), QRect(71, 492, 112, 28));
    QCOMPARE(d->Btn_Cancel->geometry(), QRect(192, 492, 112, 28));
    QCOMPARE(d->E_IP[3]->geometry(), QRect(214, 43, 60, 21));
    QCOMPARE(d->E_GAT[0]->geometry(), QRect(16, 154, 60, 21));
    QCOMPARE(d->E_Profinet_Name_Station->geometry(), QRect(16, 208, 258, 21));
    QCOMPARE(d->windowTitle(), QStringLiteral("Set Communication"));
    QCOMPARE(d->GB_PROFINET->title(), QStringLiteral(" SNMP "));
    QCOMPARE(d->GB_PROFIBUS_Slave->title(), QStringLiteral(" PROFIBUS Slave "));
    QCOMPARE(d->CB_EN_GAT->text(), QStringLiteral("GATEWAY"));
    QVERIFY(!d->CB_Baud_PROFI_Slave->isEnabled());
    QCOMPARE(d->CB_Baud_PROFI_Slave->count(), 1);
    QCOMPARE(d->CB_Baud_PROFI_Slave->itemText(0), QStringLiteral("Auto Baudrate"));
    // isHidden() and not isVisible(): while the dialog itself is not shown, isVisible() is false
    // for every widget in it and would prove nothing.
    QVERIFY(d->E_PORT->isHidden());
    QCOMPARE(d->E_PORT->text(), QStringLiteral("34964"));
}

void TestSetCommunication::opensWithDefaultsOrTheFile() {
    SetCommunication none;
    none.open();
    QCOMPARE(none.dialog->fields(), parGenDefaultFields());
    QVERIFY(!none.dialog->isChanged());

    // Texts are taken as they stand, not as numbers: the space in " 10" and the "$" in "$10"
    // survive. An empty element counts as a value, so the station name becomes empty, while an
    // element left out takes its default.
    SetCommunication some(
        "<Par_Gen><PROFINET_IP1> 10</PROFINET_IP1><PROFINET_EN_GAT>1</PROFINET_EN_GAT>"
        "<PROFINET_NAME_STA/><PROFIBUS_SLAVE_NB_IN>$10</PROFIBUS_SLAVE_NB_IN></Par_Gen>");
    some.open();
    ParGenFields expected = parGenDefaultFields();
    expected.ip[0] = QStringLiteral(" 10");
    expected.gatewayEnabled = true;
    expected.stationName.clear();
    expected.bytesIn = QStringLiteral("$10");
    QCOMPARE(some.dialog->fields(), expected);
    // Filling the fields from the file must not count as a change, or Cancel would ask about edits
    // the user never made.
    QVERIFY(!some.dialog->isChanged());
}

void TestSetCommunication::fullStopChain() {
    SetCommunication s;
    s.open();
    QCOMPARE(QApplication::focusWidget(), s.dialog->E_IP[0]);
    // The first field opens with its text selected, so the first key replaces that text instead of
    // adding to it.
    QVERIFY(s.dialog->E_IP[0]->hasSelectedText());
    // Each full stop moves on to the next field instead of being entered. The string has seven of
    // them, so the focus goes from E_IP[0] through E_IP[3] and on into the mask, ending in E_SM[3]
    // with the last "0".
    SetCommunication::type("192.168.0.10.255.255.0.0");
    QCOMPARE(s.dialog->E_IP[0]->text(), QStringLiteral("192"));
    QCOMPARE(s.dialog->E_IP[1]->text(), QStringLiteral("168"));
    QCOMPARE(s.dialog->E_IP[2]->text(), QStringLiteral("0"));
    QCOMPARE(s.dialog->E_IP[3]->text(), QStringLiteral("10"));
    QCOMPARE(s.dialog->E_SM[3]->text(), QStringLiteral("0"));
    QCOMPARE(QApplication::focusWidget(), s.dialog->E_SM[3]);
}

// E_GAT[3] is the end of the chain: a full stop there neither enters a character nor moves the
// focus.
void TestSetCommunication::fullStopInLastGatewayFieldIsSwallowed() {
    SetCommunication s;
    s.open();
    s.dialog->E_GAT[3]->setFocus(Qt::TabFocusReason);
    SetCommunication::type("7.");
    QCOMPARE(s.dialog->E_GAT[3]->text(), QStringLiteral("7"));
    QCOMPARE(QApplication::focusWidget(), s.dialog->E_GAT[3]);
    // The gateway fields take the chain whether or not the box is ticked.
    QVERIFY(!s.dialog->CB_EN_GAT->isChecked());
    s.dialog->E_SM[3]->setFocus(Qt::TabFocusReason);
    // The "0" goes into the last mask field, the full stop moves to E_GAT[0], and the "5" replaces
    // what stood there.
    SetCommunication::type("0.5");
    QCOMPARE(s.dialog->E_GAT[0]->text(), QStringLiteral("5"));
}

void TestSetCommunication::tabOrder() {
    SetCommunication s;
    s.open();
    QList<QWidget*> expected(s.dialog->E_IP.begin(), s.dialog->E_IP.end());
    expected << QList<QWidget*>(s.dialog->E_SM.begin(), s.dialog->E_SM.end())
             << QList<QWidget*>(s.dialog->E_GAT.begin(), s.dialog->E_GAT.end())
             << s.dialog->CB_EN_GAT << s.dialog->E_Profinet_Name_Station
             << s.dialog->E_ID_DEV_PROFI_Slave << s.dialog->E_B_IN_PROFI_Slave
             << s.dialog->E_B_OUT_PROFI_Slave << s.dialog->Btn_Cancel << s.dialog->Btn_OK;
    // Starts at 1 because open() has already put the focus on expected[0], the first address
    // field. Cancel comes before OK in the order. The baud rate box is missing from the list
    // because it is disabled, and Tab passes over disabled widgets.
    for (int i = 1; i < expected.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), expected[i]);
    }
}

void TestSetCommunication::checksRefuseInOrder_data() {
    QTest::addColumn<ParGenFields>("fields");
    QTest::addColumn<QString>("message");
    // Starts from the defaults, which pass all checks, and spoils just what the row names, so the
    // expected message can come from nothing else.
    auto with = [](auto change) {
        ParGenFields f = parGenDefaultFields();
        change(f);
        return f;
    };
    // Messages count from 1 while the arrays count from 0: ip[0] is "IP Address 1". 256 is the
    // first value above the range.
    QTest::newRow("ip1") << with([](ParGenFields& f) { f.ip[0] = "256"; })
                         << "Error SNMP!! IP Address 1 must be between 0 and 255";
    // Two faults at once: the mask is checked before the slave's ID, and the first fault found is
    // the one reported.
    QTest::newRow("mask4 before id") << with([](ParGenFields& f) {
        f.mask[3] = "x";
        f.slaveId = "0";
    }) << "Error SNMP!! SUBNET Mask 4 must be between 0 and 255";
    // The empty field is refused because the box is ticked; storesTextsAsTyped saves four empty
    // gateway fields with the box unticked.
    QTest::newRow("gateway ticked, empty") << with([](ParGenFields& f) {
        f.gatewayEnabled = true;
        f.gateway[1] = "";
    }) << "Error SNMP!! GATEWAY IP 2 must be between 0 and 255";
    // With the next row this covers both sides of the range: 0 and 126 are the nearest values
    // outside 1 to 125.
    QTest::newRow("id 0") << with([](ParGenFields& f) { f.slaveId = "0"; })
                          << "Error PROFIBUS Slave!! ID Device must be between 1 and 125";
    QTest::newRow("id 126") << with([](ParGenFields& f) { f.slaveId = "126"; })
                            << "Error PROFIBUS Slave!! ID Device must be between 1 and 125";
    QTest::newRow("in 245") << with([](ParGenFields& f) { f.bytesIn = "245"; })
                            << "Error PROFIBUS Slave!! Number Byte IN must be between 0 and 244";
    QTest::newRow("out empty") << with([](ParGenFields& f) {
        f.bytesOut = "";
    }) << "Error PROFIBUS Slave!! Number Byte OUT must be between 0 and 244";
}

void TestSetCommunication::checksRefuseInOrder() {
    QFETCH(ParGenFields, fields);
    QFETCH(QString, message);
    SetCommunication s;
    s.open();
    s.setAll(fields);
    s.dialog->Btn_OK->click();
    // Comparing with a list of one also proves that the checks stop at the first fault. A refusal
    // leaves the typed texts in place for correction and creates no file.
    QCOMPARE(s.prompts.errors, QStringList{message});
    QVERIFY(s.dialog->isVisible());
    QCOMPARE(s.dialog->fields(), fields);
    QVERIFY(!QFile::exists(s.path("PROJECTS/P/ParGen.xml")));
}

void TestSetCommunication::storesTextsAsTyped() {
    SetCommunication s;
    s.open();
    ParGenFields f = parGenDefaultFields();
    // A leading space and hexadecimal in either form, "$0A" or "0x0", pass the range check. The
    // text itself is stored, not the number it stands for.
    f.ip = {" 10", "$0A", "0x0", "7"};
    f.gateway = {"", "", "", ""}; // unticked: not checked, stored empty
    // 0 and 244 are the two ends of the byte range, and both are allowed.
    f.bytesIn = QStringLiteral("0");
    f.bytesOut = QStringLiteral("244");
    s.setAll(f);
    s.dialog->Btn_OK->click();
    QVERIFY(s.prompts.errors.isEmpty());
    QVERIFY(!s.dialog->isVisible());
    QCOMPARE(s.dialog->result(), int(QDialog::Accepted));
    QCOMPARE(s.parGenFile(), serializeParGen(f));
}

void TestSetCommunication::stationName() {
    SetCommunication s;
    s.open();
    s.dialog->E_Profinet_Name_Station->clear();
    s.dialog->E_Profinet_Name_Station->setFocus(Qt::TabFocusReason);
    // 18 characters typed, 15 kept: the keys after "boiler-plc-nort" are dropped one by one, and
    // capitals are lowered as they arrive.
    SetCommunication::type("Boiler-PLC-North-2");
    QCOMPARE(s.dialog->E_Profinet_Name_Station->text(), QStringLiteral("boiler-plc-nort"));
    s.dialog->Btn_OK->click();
    QVERIFY(s.parGenFile().contains("<PROFINET_NAME_STA>boiler-plc-nort</PROFINET_NAME_STA>"));

    // A longer name from the file is shown and saved unchanged, and can still be shortened.
    SetCommunication loaded(
        "<Par_Gen><PROFINET_NAME_STA>A-Hand-Edited-Station-Name</PROFINET_NAME_STA></Par_Gen>");
    loaded.open();
    QLineEdit* name = loaded.dialog->E_Profinet_Name_Station;
    QCOMPARE(name->text(), QStringLiteral("A-Hand-Edited-Station-Name"));
    name->setFocus(Qt::OtherFocusReason);
    // Puts the cursor at the end with nothing selected, so that the next key would add to the name
    // and not replace it.
    name->end(false);
    SetCommunication::type("x");
    QCOMPARE(name->text(), QStringLiteral("A-Hand-Edited-Station-Name"));
    // The loaded name has 26 characters. Backspace leaves 25, still above the limit of 15, so the
    // "e" typed next is refused although the name was longer a moment ago.
    QTest::keyClick(name, Qt::Key_Backspace);
    QCOMPARE(name->text(), QStringLiteral("A-Hand-Edited-Station-Nam"));
    QTest::keyClick(name, 'e');
    QCOMPARE(name->text(), QStringLiteral("A-Hand-Edited-Station-Nam"));
    loaded.dialog->Btn_OK->click();
    QVERIFY(loaded.parGenFile().contains(
        "<PROFINET_NAME_STA>A-Hand-Edited-Station-Nam</PROFINET_NAME_STA>"));
}

void TestSetCommunication::cancelAsksOnlyAfterAChange() {
    SetCommunication s("<Par_Gen><PROFIBUS_SLAVE_ID_DEV>10</PROFIBUS_SLAVE_ID_DEV></Par_Gen>");
    const QByteArray before = s.parGenFile();
    s.open();
    s.dialog->Btn_Cancel->click();
    QVERIFY(s.prompts.questions.isEmpty());
    QVERIFY(!s.dialog->isVisible());

    // A character changed and typed back still counts; No keeps the dialog open.
    s.open();
    s.dialog->E_ID_DEV_PROFI_Slave->setFocus(Qt::OtherFocusReason);
    s.dialog->E_ID_DEV_PROFI_Slave->end(false);
    QTest::keyClick(s.dialog->E_ID_DEV_PROFI_Slave, Qt::Key_Backspace);
    QTest::keyClick(s.dialog->E_ID_DEV_PROFI_Slave, '0');
    QCOMPARE(s.dialog->E_ID_DEV_PROFI_Slave->text(), QStringLiteral("10"));
    // Answers are used in order: the first Cancel gets No and the dialog stays, the second gets
    // Yes and it closes.
    s.prompts.answers = {false, true};
    s.dialog->Btn_Cancel->click();
    QCOMPARE(s.prompts.questions, QStringList{"Do you want to exit without saving changes?"});
    QVERIFY(s.dialog->isVisible());
    s.dialog->Btn_Cancel->click();
    QVERIFY(!s.dialog->isVisible());
    QCOMPARE(s.parGenFile(), before);

    // Ticking the gateway box is a change too; the close box discards without asking.
    s.open();
    s.dialog->CB_EN_GAT->click();
    QVERIFY(s.dialog->isChanged());
    s.dialog->close();
    // Still two, both from the Cancel clicks above; close() has added none.
    QCOMPARE(s.prompts.questions.size(), 2);
    QCOMPARE(s.parGenFile(), before);
}

void TestSetCommunication::notWellFormedFileKeepsTheFields() {
    // The closing Par_Gen tag is missing, so the file cannot be parsed at all. That differs from a
    // file that parses but whose values are not taken, as in unreadValuesAreToldAtEachOpening.
    SetCommunication s("<Par_Gen><PROFINET_IP1>1</PROFINET_IP1>");
    s.open();
    QCOMPARE(s.prompts.errors.size(), 1);
    QVERIFY(s.prompts.errors.front().contains("ParGen.xml"));
    // First opening: the form's own texts, with 0 for the station address and the byte counts.
    QCOMPARE(s.dialog->fields(), parGenInitialFields());

    s.dialog->E_IP[0]->setText(QStringLiteral("99"));
    // hide() closes the dialog without OK or Cancel. The next opening fails to read the file
    // again, so it neither overwrites the 99 nor clears the mark that something changed.
    s.dialog->hide();
    s.open();
    QCOMPARE(s.dialog->E_IP[0]->text(), QStringLiteral("99"));
    QVERIFY(s.dialog->isChanged());
}

void TestSetCommunication::failedWriteKeepsTheDialogOpen() {
    SetCommunication s;
    s.open();
    // A folder standing at the file's path makes the write fail. It is made after open(), so the
    // opening still finds no file and the single error comes from OK.
    QVERIFY(QDir().mkpath(s.path("PROJECTS/P/ParGen.xml/blocked")));
    s.dialog->Btn_OK->click();
    QCOMPARE(s.prompts.errors.size(), 1);
    QVERIFY(s.dialog->isVisible());
}

// The empty row is the normal case, in which the journal can be written. The other two put
// something that is not a plain file at its path.
void TestSetCommunication::okIsRecordedBeforeItIsWritten_data() {
    QTest::addColumn<QString>("journal"); // what stands at HISTORY/journal.jsonl
    QTest::newRow("a journal") << "";
    QTest::newRow("a folder for a journal") << "folder";
    QTest::newRow("a link for a journal") << "link";
}

void TestSetCommunication::okIsRecordedBeforeItIsWritten() {
    QFETCH(QString, journal);
    const QByteArray stored = "<Par_Gen><PROFIBUS_SLAVE_NB_IN>8</PROFIBUS_SLAVE_NB_IN></Par_Gen>";
    SetCommunication s(stored);
    QVERIFY(QDir().mkpath(s.path("HISTORY")));
    if (journal == "folder")
        QVERIFY(QDir().mkpath(s.path("HISTORY/journal.jsonl")));
    // The link's target is not created here. Following the link would put the record outside
    // HISTORY, and the dialog is expected to refuse it just as it refuses the folder.
    if (journal == "link")
        QVERIFY(QFile::link(s.path("elsewhere.jsonl"), s.path("HISTORY/journal.jsonl")));
    s.open();
    s.dialog->E_B_IN_PROFI_Slave->setText(QStringLiteral("32"));
    s.dialog->Btn_OK->click();
    if (!journal.isEmpty()) {
        // Not recorded, so not made: the file as it was, the dialog open, the journal named.
        QCOMPARE(s.prompts.errors.size(), 1);
        QVERIFY2(s.prompts.errors.front().contains("journal.jsonl"),
                 qPrintable(s.prompts.errors.front()));
        QVERIFY(s.prompts.errors.front().contains("was not written"));
        QCOMPARE(s.parGenFile(), stored);
        QVERIFY(s.dialog->isVisible());
        // The checks below belong to the row whose journal could be written.
        return;
    }
    QVERIFY(s.prompts.errors.isEmpty());
    QVERIFY(s.parGenFile().contains("<PROFIBUS_SLAVE_NB_IN>32</PROFIBUS_SLAVE_NB_IN>"));
    const QList<QJsonObject> entries = testing::journalEntries(s.path(""));
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries[0]["kind"].toString(), QStringLiteral("configuration_written"));
    QCOMPARE(entries[0]["how"].toString(), QStringLiteral("dialog"));
    QCOMPARE(entries[0]["configuration"].toString(), QStringLiteral("P"));
    QCOMPARE(entries[0]["program"].toString(), QStringLiteral("Velmarix"));
    // Only what changed: the stored file had every other value as the dialog's defaults.
    bool bytesIn = false;
    // Looks the setting up by name, so its place among the changes does not matter. bytesIn stays
    // false if the setting is missing or if its values are not the numbers 8 and 32; the failure
    // then prints the whole entry.
    for (const QJsonValue& change : entries[0]["changes"].toArray())
        if (change["setting"] == QStringLiteral("bytes_in"))
            bytesIn = change["from"].toInt() == 8 && change["to"].toInt() == 32;
    QVERIFY2(bytesIn, QJsonDocument(entries[0]).toJson().constData());
}

void TestSetCommunication::stepTwoOpensTheDialog() {
    SetCommunication s;
    bool opened = false;
    // Must be set up before the click: the button runs the dialog modally and returns only after
    // it closes, so the editing has to happen from within that loop.
    whenShown(s.dialog, [&] {
        opened = true;
        s.dialog->E_B_OUT_PROFI_Slave->setText(QStringLiteral("20"));
        s.dialog->Btn_OK->click();
        // If OK was refused the dialog is still open. Rejecting it ends the modal loop, so the
        // test fails at the file check below instead of hanging.
        if (s.dialog->isVisible())
            s.dialog->reject();
    });
    s.window->Btn_Prm_Gen->click();
    // Without this, a button that opened nothing would show up only as a missing value in the
    // file.
    QVERIFY(opened);
    QVERIFY(s.parGenFile().contains("<PROFIBUS_SLAVE_NB_OUT>20</PROFIBUS_SLAVE_NB_OUT>"));
}

// Defines main(), for which the class declaration above is enough, so the tests defined below it
// run as well.
QTEST_MAIN(TestSetCommunication)
void TestSetCommunication::unreadValuesAreToldAtEachOpening() {
    // Well formed, but with an XML declaration before Par_Gen. Its values are not taken, and the
    // user is told so, because OK would replace the file with what the dialog shows.
    const QByteArray handMade = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Par_Gen>"
                                "<PROFIBUS_SLAVE_ID_DEV>42</PROFIBUS_SLAVE_ID_DEV></Par_Gen>";
    SetCommunication s(handMade);
    s.open();
    QCOMPARE(s.prompts.errors.size(), 1);
    QVERIFY2(s.prompts.errors.front().contains("could not be read") &&
                 s.prompts.errors.front().contains("OK will replace"),
             qPrintable(s.prompts.errors.front()));
    QCOMPARE(s.dialog->fields(), parGenDefaultFields()); // the reading rule stands
    s.dialog->Btn_Cancel->click();
    QCOMPARE(s.parGenFile(), handMade);

    s.open();
    // The count goes from 1 to 2: a file left as it was is reported again at the next opening.
    QCOMPARE(s.prompts.errors.size(), 2);
    s.dialog->Btn_OK->click(); // the user was told: OK replaces it
    QCOMPARE(s.parGenFile(), serializeParGen(parGenDefaultFields()));
    s.open();
    // OK has written a file the dialog can read, so this third opening adds no message.
    QCOMPARE(s.prompts.errors.size(), 2);
    s.dialog->Btn_Cancel->click();
}

// "how" selects the way in, "entered" is what the user supplies and "shown" is what the field must
// hold afterwards; an empty "shown" means the whole entry was refused.
void TestSetCommunication::stationNameLettersBecomeLowerCaseHoweverEntered_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("entered");
    QTest::addColumn<QString>("shown");
    QTest::newRow("typed") << "type"
                           << "Boiler-PLC"
                           << "boiler-plc";
    QTest::newRow("pasted") << "paste"
                            << "ABCDEABCDEABCDE"
                            << "abcdeabcdeabcde";
    // 18 characters against a limit of 15. A paste that is too long is refused whole, not cut to
    // fit, whereas typing keeps the first 15.
    QTest::newRow("pasted beyond the limit") << "paste"
                                             << "ABCDEABCDEABCDEXYZ"
                                             << "";
    QTest::newRow("dropped") << "drop"
                             << "Line-NORTH"
                             << "line-north";
    // The usual Unicode lower case of U+0130 is two characters, an i and a combining dot, so 15
    // capitals would grow to 30 and pass the limit. Here each one must become a single plain i.
    QTest::newRow("pasted dotted capitals")
        << "paste" << QString(15, QChar(0x0130)) << QString(15, u'i');
    // No configuration can keep a control character: a paste holding one is not taken.
    QTest::newRow("pasted with an escape") << "paste"
                                           << "kt\x1b[2J"
                                           << "";
    QTest::newRow("dropped with a line break") << "drop"
                                               << "kt\nx"
                                               << "";
}

void TestSetCommunication::stationNameLettersBecomeLowerCaseHoweverEntered() {
    QFETCH(QString, how);
    QFETCH(QString, entered);
    QFETCH(QString, shown);
    SetCommunication s;
    s.open();
    QLineEdit* name = s.dialog->E_Profinet_Name_Station;
    // The field starts empty so that the default name neither mixes with the entry nor uses up
    // part of the limit.
    name->clear();
    name->setFocus(Qt::TabFocusReason);
    if (how == "type") {
        SetCommunication::type(entered);
    } else if (how == "paste") {
        // This is the application's real clipboard, shared by all tests in the run, so a test that
        // pastes has to set it first.
        QApplication::clipboard()->setText(entered);
        QTest::keySequence(name, QKeySequence::Paste);
    } else {
        // A drop arrives as the platform delivers it: enter, move, drop.
        auto* data = new QMimeData;
        // The events only point to this data, so it must outlive all three of them; the test owns
        // it and deletes it afterwards.
        data->setText(entered);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(name, &enter);
        QDragMoveEvent move(QPoint(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(name, &move);
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(name, &drop);
        delete data;
    }
    QCOMPARE(name->text(), shown);
    s.dialog->Btn_OK->click();
    // An empty name is accepted by OK and written as an empty element, with the space before the
    // slash.
    QVERIFY(s.parGenFile().contains(shown.isEmpty()
                                        ? QByteArray("<PROFINET_NAME_STA />")
                                        : "<PROFINET_NAME_STA>" + shown.toUtf8() + "</"));

    // A name loaded from the file keeps its capitals; only what the user adds is lowered.
    SetCommunication loaded("<Par_Gen><PROFINET_NAME_STA>Hand-MADE</PROFINET_NAME_STA></Par_Gen>");
    loaded.open();
    name = loaded.dialog->E_Profinet_Name_Station;
    QCOMPARE(name->text(), QStringLiteral("Hand-MADE"));
    name->setFocus(Qt::OtherFocusReason);
    name->end(false);
    QApplication::clipboard()->setText(QStringLiteral("-X"));
    QTest::keySequence(name, QKeySequence::Paste);
    QCOMPARE(name->text(), QStringLiteral("Hand-MADE-x"));
    // Typed before a letter of the same kind: the typed one is lowered, not its neighbour.
    name->home(false);
    // After this key the text alone cannot tell which H is new: "HHand" results from inserting it
    // before or after the old one. Lowering must therefore go by where the input went in, giving
    // "hHand" and not "Hhand".
    QTest::keyClick(name, Qt::Key_H, Qt::ShiftModifier);
    QCOMPARE(name->text(), QStringLiteral("hHand-MADE-x"));
    // Undo brings the loaded capitals back as they were.
    name->selectAll();
    // The typed Z replaces the selected name and is lowered to "z". A single undo must then
    // restore the full text, without lowering the loaded capitals on the way back.
    QTest::keyClick(name, Qt::Key_Z, Qt::ShiftModifier);
    QCOMPARE(name->text(), QStringLiteral("z"));
    QTest::keySequence(name, QKeySequence::Undo);
    QCOMPARE(name->text(), QStringLiteral("hHand-MADE-x"));
}

void TestSetCommunication::pictureButtonIsLitOnlyUnderThePointer() {
    SetCommunication s;
    TLbButton* cancel = s.dialog->Btn_Cancel;
    QCursor::setPos(QPoint(0, 0)); // far from the centred dialog
    s.open();
    QVERIFY(!cancel->isHovered());

    // The pointer comes over Cancel, which closes the dialog.
    const QPoint centre = cancel->rect().center();
    // The event is made by hand because the real pointer stays in the corner. It carries the same
    // point three times: relative to the button, to the dialog and to the screen.
    QEnterEvent enter(centre, cancel->mapTo(s.dialog, centre), cancel->mapToGlobal(centre));
    QApplication::sendEvent(cancel, &enter);
    QVERIFY(cancel->isHovered());
    cancel->click();
    QVERIFY(!s.dialog->isVisible());
    // The test sends no leave event, so the lit state has to end when the button is hidden with
    // its dialog.
    QVERIFY(!cancel->isHovered());

    // Opened again with the pointer elsewhere: not lit; with the pointer on it: lit.
    s.open();
    QVERIFY(!cancel->isHovered());
    s.dialog->hide();
    // Moved while the dialog is hidden, so the button sees no movement and must find the pointer
    // when it is shown. This relies on the dialog opening again at the same place.
    QCursor::setPos(cancel->mapToGlobal(centre));
    s.open();
    QVERIFY(cancel->isHovered());
    s.dialog->hide();
    // Puts the pointer back in the corner, so that it does not rest over a window shown later.
    QCursor::setPos(QPoint(0, 0));
}

#include "tst_set_communication.moc"
