// The Update Device dialog with a scripted device: its pages, the address, the ping sequence
// without freezing, and what it hands to the updater.

#include "FakeServices.h"
#include "ScriptedPinger.h"

#include "gui/TFBootTCP.h"
#include "gui/TLbButton.h"
#include "session/ProgramState.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using namespace velmarix;
using namespace velmarix::gui;
using namespace std::chrono_literals;

namespace {

// The dialog on its own, with a scripted device, short limits and the updater's start recorded.
struct BootDialog {
    // The default script "y" is a device that is found when pinged, so tests that never ping, or
    // just need page 2, can leave it out. Language, code and folders are put into the state before
    // the dialog is built on it, so its constructor already finds them.
    explicit BootDialog(const QString& script = "y") : device(script) {
        state.Lang_Strings.Load_Default_Lang();
        state.SW_Code = "KT40853";
        state.Dir_Program = "/opt/velmarix";
        state.Dir_Master = "/opt/velmarix/MASTER";
        state.Dir_Projects = "/opt/velmarix/PROJECTS";
        state.Project_Name = "line 4";
        // The dialog works on this same state object: tests set Last_IP after construction and the
        // next show() picks it up, and Next writes the address back into it.
        dialog = std::make_unique<TFBootTCP>(
            nullptr, state, prompts,
            [this](const QString& program, const QStringList& arguments, bool hidden) {
                // One start becomes one flat list: the program at index 0, "hidden" or "shown" at
                // index 1, the arguments from index 2. That is why the tests look at mid(2) when
                // they compare arguments.
                started << (QStringList{program, hidden ? "hidden" : "shown"} + arguments);
                // Read when the dialog calls, not when it is built, so a test can still set the
                // flag to false on a finished BootDialog.
                return updaterStarts;
            },
            scriptedPingers(device));
        // With limits this short a sequence is over well within the 5 s that ping() waits. Tests
        // that need a longer one set their own limits before clicking.
        dialog->setPingLimits(PingLimits{20ms, 300ms, 2});
    }
    // setText() sends no key events and moves no focus, so the handling of a typed dot plays no
    // part here. Call it after show() when the state has a usable Last_IP, because opening
    // overwrites the four edits from it.
    void typeAddress(const QString& a, const QString& b, const QString& c, const QString& d) {
        dialog->E_IP1->setText(a);
        dialog->E_IP2->setText(b);
        dialog->E_IP3->setText(c);
        dialog->E_IP4->setText(d);
    }
    // Clicks Ping and waits for the sequence's result.
    bool ping() {
        // wait() counts just the signals that arrive while it runs. A result emitted inside
        // click() would be missed and end in a timeout, so ping() returns true only when the
        // dialog reports through the event loop, even for an address it refuses at once.
        QSignalSpy done(dialog.get(), &TFBootTCP::pingFinished);
        dialog->Btn_Ping->click();
        return done.wait(5000);
    }

    // Members are destroyed in reverse order, so the dialog, declared last, goes first, while the
    // state, prompts, device and start record it refers to still exist. Keep it last.
    ProgramState state;
    FakePrompts prompts;
    ScriptedDevice device;
    QList<QStringList> started;
    bool updaterStarts = true;
    std::unique_ptr<TFBootTCP> dialog;
};

// isVisible() is false for a child of a hidden window, so both page checks fail until the dialog
// is shown. They are not each other's negation either: a dialog that switched just some of its
// controls passes neither.
bool onPage1(const TFBootTCP& d) {
    return d.E_IP1->isVisible() && d.Btn_Ping->isVisible() && d.Btn_Next->isVisible() &&
           d.Btn_Cancel->isVisible() && !d.CB_Firmware->isVisible() && !d.Btn_Update->isVisible();
}

bool onPage2(const TFBootTCP& d) {
    return !d.E_IP1->isVisible() && !d.Btn_Ping->isVisible() && !d.Btn_Next->isVisible() &&
           !d.Btn_Cancel->isVisible() && d.CB_Read_Conf->isVisible() && d.Btn_Update->isVisible();
}

} // namespace

// Each test, and each data row, builds a BootDialog of its own, so no finding, address or recorded
// start carries over from one to the next.
class TestUpdateDevice : public QObject {
    Q_OBJECT
private slots:
    void layoutAsDrawn_data();
    void layoutAsDrawn();
    void openingFillsTheAddressFromLastIp_data();
    void openingFillsTheAddressFromLastIp();
    void openingStartsOver();
    void dotMovesOnInTheFirstThreeOctets();
    void pingShowsTheResult_data();
    void pingShowsTheResult();
    void windowStaysResponsiveWhilePinging();
    void closingEndsTheSequence();
    void nextNeedsAFoundDevice();
    void nextTakesTheAddressAsItIsNow();
    void updaterGetsTheChosenParts_data();
    void updaterGetsTheChosenParts();
    void updaterThatCannotStartIsTold();
    void choicesStayBetweenOpenings();
    void textsFollowTheLanguage();
};

// The row's name and its first column are the control's object name, by which the test finds it. A
// control renamed in the dialog has to be renamed here too.
void TestUpdateDevice::layoutAsDrawn_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QPoint>("position");

    QTest::newRow("L_IP_Address") << "L_IP_Address" << QPoint(16, 75);
    // The four octets stand 56 pixels apart: 35, 91, 147, 203.
    QTest::newRow("E_IP1") << "E_IP1" << QPoint(35, 97);
    QTest::newRow("E_IP2") << "E_IP2" << QPoint(91, 97);
    QTest::newRow("E_IP3") << "E_IP3" << QPoint(147, 97);
    QTest::newRow("E_IP4") << "E_IP4" << QPoint(203, 97);
    QTest::newRow("L_Ping") << "L_Ping" << QPoint(16, 136);
    QTest::newRow("Btn_Ping") << "Btn_Ping" << QPoint(35, 155);
    QTest::newRow("LPing") << "LPing" << QPoint(151, 163);
    // Same place as L_IP_Address: the two pages lie on top of each other in one window, and
    // visibility decides which one is seen.
    QTest::newRow("L_Options") << "L_Options" << QPoint(16, 75);
    QTest::newRow("CB_Firmware") << "CB_Firmware" << QPoint(36, 96);
    // The read-back boxes are indented by 20 pixels under the box they belong to, and the rows are
    // 23 pixels apart: 96, 119, 142, 165.
    QTest::newRow("CB_Read_Firm") << "CB_Read_Firm" << QPoint(56, 119);
    QTest::newRow("CB_Conf") << "CB_Conf" << QPoint(36, 142);
    QTest::newRow("CB_Read_Conf") << "CB_Read_Conf" << QPoint(56, 165);
}

void TestUpdateDevice::layoutAsDrawn() {
    QFETCH(QString, control);
    BootDialog b;
    QCOMPARE(b.dialog->size(), QSize(350, 233));
    // The dialog is not shown here. Hidden controls have a position as well, so those of page 2
    // are checked without going there. pos() and geometry() count from the parent, which makes the
    // comparison with the dialog's rectangle meaningful for its direct children.
    const auto* widget = b.dialog->findChild<QWidget*>(control);
    QVERIFY(widget);
    QTEST(widget->pos(), "position");
    // Nothing runs over the window's edge.
    QVERIFY(b.dialog->rect().contains(widget->geometry()));
}

void TestUpdateDevice::openingFillsTheAddressFromLastIp_data() {
    QTest::addColumn<QString>("lastIp");
    QTest::addColumn<QStringList>("edits");

    const QStringList typed{"9", "8", "7", "6"};
    QTest::newRow("address") << "192.168.1.20" << QStringList{"192", "168", "1", "20"};
    QTest::newRow("blanks around the parts")
        << " 192 . 168 . 1 . 20 " << QStringList{"192", "168", "1", "20"};
    // The parts are carried over as text, not as numbers, so "010" is not shortened to "10".
    QTest::newRow("leading zeros stay") << "010.0.0.07" << QStringList{"010", "0", "0", "07"};
    QTest::newRow("five parts") << "1.2.3.4.5" << typed;
    QTest::newRow("above 255") << "1.2.3.256" << typed;
    QTest::newRow("empty") << "" << typed;
    QTest::newRow("not a number") << "a.b.c.d" << typed;
}

void TestUpdateDevice::openingFillsTheAddressFromLastIp() {
    QFETCH(QString, lastIp);
    QFETCH(QStringList, edits);
    BootDialog b;
    // The order matters: the edits are filled first, then Last_IP is set, and show() is the step
    // that may replace the one by the other.
    b.typeAddress("9", "8", "7", "6");
    b.state.Last_IP = lastIp;
    b.dialog->show();
    QCOMPARE((QStringList{b.dialog->E_IP1->text(), b.dialog->E_IP2->text(), b.dialog->E_IP3->text(),
                          b.dialog->E_IP4->text()}),
             edits);
    // Ready to be typed over, from the keyboard alone.
    QCOMPARE(b.dialog->focusWidget(), b.dialog->E_IP1);
    // The whole first octet is selected, so the first key typed replaces it instead of adding to
    // it.
    QCOMPARE(b.dialog->E_IP1->selectedText(), edits.front());
}

// The ping and the move to page 2 leave a result text, a finding and another page behind. Without
// them the checks after the second show() would pass on a dialog that resets nothing.
void TestUpdateDevice::openingStartsOver() {
    BootDialog b("y");
    b.state.Last_IP = "127.0.0.1";
    b.dialog->show();
    QVERIFY(b.ping());
    b.dialog->LbButton2Click();
    QVERIFY(onPage2(*b.dialog));
    b.dialog->hide();

    b.dialog->show();
    QVERIFY(onPage1(*b.dialog));
    QVERIFY(b.dialog->LPing->text().isEmpty());
    QVERIFY(!b.dialog->Esegui_Ping);
    // The state's code is KT40853, but the label names the device KH40853.
    QCOMPARE(b.dialog->L_IP_Address->text(), QStringLiteral("Insert the IP Address of KH40853"));
    QCOMPARE(b.dialog->windowTitle(), QStringLiteral("Update Firmware from Etherner (UDP)"));
    // The keyboard starts at the address again, not where the last opening left it.
    QCOMPARE(b.dialog->focusWidget(), b.dialog->E_IP1);
    QCOMPARE(b.dialog->E_IP1->selectedText(), QStringLiteral("127"));
}

void TestUpdateDevice::dotMovesOnInTheFirstThreeOctets() {
    BootDialog b;
    b.dialog->show();
    // Qt gives keyboard focus to a widget in the active window. Before that
    // QApplication::focusWidget() can be null, and keyClick() would have nothing to send the key
    // to.
    QVERIFY(QTest::qWaitForWindowActive(b.dialog.get()));
    QLineEdit* const edits[] = {b.dialog->E_IP1, b.dialog->E_IP2, b.dialog->E_IP3, b.dialog->E_IP4};
    for (QLineEdit* e : edits)
        e->clear();
    // From here the dots do the moving: "10" goes to the first edit, the dot is swallowed and
    // moves the focus on, "0" goes to the second, and so on until "7" lands in the fourth.
    edits[0]->setFocus();
    // Each key goes where the focus is at that moment, as the user's typing does.
    for (const char key : QByteArray("10.0.0.7"))
        QTest::keyClick(QApplication::focusWidget(), key);
    QCOMPARE(edits[0]->text(), QStringLiteral("10"));
    QCOMPARE(edits[1]->text(), QStringLiteral("0"));
    QCOMPARE(edits[2]->text(), QStringLiteral("0"));
    QCOMPARE(edits[3]->text(), QStringLiteral("7"));
    // The last octet takes the dot.
    QTest::keyClick(edits[3], '.');
    QCOMPARE(edits[3]->text(), QStringLiteral("7."));
    // There is no fifth edit to move to, so the focus stays and the dot is kept as text.
    QCOMPARE(QApplication::focusWidget(), edits[3]);
}

void TestUpdateDevice::pingShowsTheResult_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("octet4");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<bool>("found");

    QTest::newRow("answers") << "y"
                             << "1"
                             << "Device Found!" << QColor(0, 128, 0) << true;
    QTest::newRow("silent") << "n"
                            << "1"
                            << "Device Not Found!" << QColor(255, 0, 0) << false;
    // One answer is not enough: the first request is answered, the next is not, and the result is
    // "not found". A device has to be still there at the end of the sequence.
    QTest::newRow("last request unanswered") << "yn"
                                             << "1"
                                             << "Device Not Found!" << QColor(255, 0, 0) << false;
    // Errors share the red of "not found", so the text is what tells the two apart.
    QTest::newRow("socket fails") << "x"
                                  << "1"
                                  << "Error!!! Check the Ip Address" << QColor(255, 0, 0) << false;
    QTest::newRow("not an address")
        << "y"
        << "256"
        << "Error!!! Check the Ip Address" << QColor(255, 0, 0) << false;
}

void TestUpdateDevice::pingShowsTheResult() {
    QFETCH(QString, script);
    QFETCH(QString, octet4);
    BootDialog b(script);
    b.dialog->show();
    b.typeAddress("127", "0", "000", octet4);
    QVERIFY(b.ping());
    QTEST(b.dialog->LPing->text(), "text");
    QTEST(b.dialog->LPing->palette().color(QPalette::WindowText), "colour");
    QTEST(b.dialog->Esegui_Ping, "found");
    // The button is switched off while a sequence runs, so it has to come back after every kind of
    // result, errors included.
    QVERIFY(b.dialog->Btn_Ping->isEnabled());
    if (octet4 == "256")
        QCOMPARE(b.device.requests(), 0); // refused before anything was sent
    else
        QCOMPARE(b.device.lastPayload(), QByteArray("127.0.000." + octet4.toLatin1()));
}

void TestUpdateDevice::windowStaysResponsiveWhilePinging() {
    BootDialog b("n");
    b.dialog->setPingLimits(PingLimits{50ms, 600ms, 2});
    b.dialog->show();
    b.typeAddress("127", "0", "0", "1");
    int ticks = 0;
    QTimer probe;
    // The probe ticks on the dialog's own thread, so it can tick only while that thread returns to
    // its event loop. A ping that blocked the window would hold the count near zero.
    connect(&probe, &QTimer::timeout, [&] { ++ticks; });
    probe.start(10);
    QSignalSpy done(b.dialog.get(), &TFBootTCP::pingFinished);
    b.dialog->Btn_Ping->click();
    // It shows that it works and takes no second sequence meanwhile.
    QVERIFY(b.dialog->isPinging());
    // No event has been processed since the click, so the disabled button and the busy cursor must
    // be set inside the click itself. Otherwise a quick second click could start another sequence.
    QVERIFY(!b.dialog->Btn_Ping->isEnabled());
    QCOMPARE(b.dialog->cursor().shape(), Qt::BusyCursor);
    QVERIFY(done.wait(5000));
    // 20 ticks at 10 ms stand for 200 ms, a third of the 600 ms limit, which leaves room for a
    // slow machine.
    QVERIFY2(ticks >= 20, qPrintable(QString::number(ticks)));
    QCOMPARE(b.dialog->cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(b.dialog->LPing->text(), QStringLiteral("Device Not Found!"));
}

void TestUpdateDevice::closingEndsTheSequence() {
    BootDialog b("n");
    // The 60 s limit keeps the sequence going far beyond this test, so it is reject() that ends it
    // and not its own time running out.
    b.dialog->setPingLimits(PingLimits{50ms, 60s, 2});
    b.dialog->show();
    b.typeAddress("127", "0", "0", "1");
    QSignalSpy done(b.dialog.get(), &TFBootTCP::pingFinished);
    b.dialog->Btn_Ping->click();
    // Wait for a request to go out first. Closing before that would test a sequence that had not
    // yet begun.
    QTRY_VERIFY(b.device.requests() >= 1);
    b.dialog->reject();
    QVERIFY(!b.dialog->isPinging());
    QVERIFY(b.dialog->Btn_Ping->isEnabled());
    // The sequence stops after its current request and reports nothing.
    const int requests = b.device.requests();
    // 300 ms is six times the 50 ms limit, enough for further requests to show up if the sequence
    // went on. One more is allowed, since it may have been on its way when the dialog closed.
    QTest::qWait(300);
    QVERIFY(b.device.requests() <= requests + 1);
    QCOMPARE(done.count(), 0);

    // The next opening pings afresh.
    b.dialog->show();
    QVERIFY(b.dialog->LPing->text().isEmpty());
    // The limits stay with the dialog between openings. With the 60 s from above, ping() would
    // give up after its 5 s.
    b.dialog->setPingLimits(PingLimits{20ms, 100ms, 2});
    QVERIFY(b.ping());
    QCOMPARE(b.dialog->LPing->text(), QStringLiteral("Device Not Found!"));
}

void TestUpdateDevice::nextNeedsAFoundDevice() {
    BootDialog b("n");
    b.dialog->show();
    // No ping has been made, so the dialog is without a finding, just as after a failed one.
    b.dialog->Btn_Next->click();
    QCOMPARE(b.prompts.errors, QStringList{"Device not found in network"});
    QVERIFY(onPage1(*b.dialog));

    // A failed sequence after a successful one clears the finding.
    BootDialog c("yyn");
    c.dialog->show();
    c.typeAddress("127", "0", "0", "1");
    QVERIFY(c.ping());
    QVERIFY(c.dialog->Esegui_Ping);
    // The script "yyn" lets the first sequence succeed and the second fail. The second result
    // replaces the first, so Next refuses again.
    QVERIFY(c.ping());
    c.dialog->Btn_Next->click();
    // The second dialog has its own prompts, so this one error comes from its own Next.
    QCOMPARE(c.prompts.errors.size(), 1);
    QVERIFY(onPage1(*c.dialog));
}

void TestUpdateDevice::nextTakesTheAddressAsItIsNow() {
    BootDialog b("y");
    b.state.Last_IP = "10.0.0.7";
    b.dialog->show();
    QVERIFY(b.ping());
    // Editing after the ping does not undo the finding; Next takes the edits as they are.
    b.dialog->E_IP4->setText("8 ");
    b.dialog->Btn_Next->click();
    QVERIFY(b.prompts.errors.isEmpty());
    QVERIFY(onPage2(*b.dialog));
    // The blank typed after the 8 is kept: Next joins the edits unchanged, stores the result in
    // Last_IP, and the updater receives the same text.
    QCOMPARE(b.state.Last_IP, QStringLiteral("10.0.0.8 "));
    b.dialog->Btn_Update->click();
    QCOMPARE(b.started.size(), 1);
    // mid(2, 6) skips the program and its window mode and takes the address, "2007" and the four
    // flags. Nothing was unchecked, so all four parts are sent.
    QCOMPARE(b.started.front().mid(2, 6),
             (QStringList{"10.0.0.8 ", "2007", "FW", "FR", "PW", "PR"}));
}

// Flags go by position: firmware, its read-back, project, its read-back. An unchecked box sends
// "NO" in its place instead of dropping the argument, so the two paths after them keep their
// positions.
void TestUpdateDevice::updaterGetsTheChosenParts_data() {
    QTest::addColumn<QList<bool>>("boxes");
    QTest::addColumn<QStringList>("flags");

    QTest::newRow("all") << QList<bool>{true, true, true, true}
                         << QStringList{"FW", "FR", "PW", "PR"};
    QTest::newRow("project only") << QList<bool>{false, false, true, false}
                                  << QStringList{"NO", "NO", "PW", "NO"};
    // Read-backs go as their boxes say, even under an unchecked box.
    QTest::newRow("read-backs only")
        << QList<bool>{false, true, false, true} << QStringList{"NO", "FR", "NO", "PR"};
    QTest::newRow("none") << QList<bool>{false, false, false, false}
                          << QStringList{"NO", "NO", "NO", "NO"};
}

void TestUpdateDevice::updaterGetsTheChosenParts() {
    QFETCH(QList<bool>, boxes);
    QFETCH(QStringList, flags);
    BootDialog b("y");
    b.dialog->show();
    b.typeAddress("10", "0", "0", "7");
    QVERIFY(b.ping());
    b.dialog->Btn_Next->click();
    // The order has to match the columns of the data rows, which is also the order of the flags on
    // the command line.
    QCheckBox* const order[] = {b.dialog->CB_Firmware, b.dialog->CB_Read_Firm, b.dialog->CB_Conf,
                                b.dialog->CB_Read_Conf};
    for (int i = 0; i < 4; ++i)
        order[i]->setChecked(boxes[i]);
    b.dialog->Btn_Update->click();
    QCOMPARE(b.started.size(), 1);
    const QStringList call = b.started.front();
    // The file name alone is compared, so the test does not fix the folder the updater is started
    // from.
    QCOMPARE(QFileInfo(call[0]).fileName(), QStringLiteral("TCP_40853_Update"));
    QCOMPARE(call[1], QStringLiteral("shown"));
    // Eight arguments; the paths stay one argument each, blanks and all.
    QCOMPARE(call.mid(2), (QStringList{"10.0.0.7", "2007"} + flags +
                           QStringList{"/opt/velmarix/MASTER/sim40853.sim",
                                       "/opt/velmarix/PROJECTS/line 4/bin/bank.bin"}));
    // The dialog stays on page 2, and says nothing: the updater's window speaks.
    QVERIFY(onPage2(*b.dialog));
    QVERIFY(b.prompts.errors.isEmpty());
}

void TestUpdateDevice::updaterThatCannotStartIsTold() {
    BootDialog b("y");
    // The start is still attempted and recorded; the callback just answers false, as for a program
    // that could not be launched.
    b.updaterStarts = false;
    b.dialog->show();
    b.typeAddress("127", "0", "0", "1");
    QVERIFY(b.ping());
    b.dialog->Btn_Next->click();
    b.dialog->Btn_Update->click();
    QCOMPARE(b.prompts.errors.size(), 1);
    // The message has to name the program, so that the user knows what is missing. The dialog
    // stays on page 2.
    QVERIFY(b.prompts.errors.front().contains("TCP_40853_Update"));
    QVERIFY(onPage2(*b.dialog));
}

void TestUpdateDevice::choicesStayBetweenOpenings() {
    BootDialog b;
    for (QCheckBox* box :
         {b.dialog->CB_Firmware, b.dialog->CB_Read_Firm, b.dialog->CB_Conf, b.dialog->CB_Read_Conf})
        QVERIFY(box->isChecked());
    // The choice is made before the first opening, so two calls of show() have a chance to reset
    // it. Page, result and finding start over on opening, but the boxes do not.
    b.dialog->CB_Read_Firm->setChecked(false);
    b.dialog->show();
    b.dialog->hide();
    b.dialog->show();
    QVERIFY(!b.dialog->CB_Read_Firm->isChecked());
    QVERIFY(b.dialog->CB_Firmware->isChecked());
}

void TestUpdateDevice::textsFollowTheLanguage() {
    BootDialog b;
    // Texts from a language file are shown as they are, never as markup.
    b.state.Lang_Strings.setText(73, "<b>Anpingen</b>");
    b.state.Lang_Strings.setText(80, "Projekt zurücklesen");
    b.state.Lang_Strings.setText(71, "Adresse des ");
    // The texts were changed after the dialog was built. Set_Lang() carries them to the controls:
    // 73 to the Ping button, 80 to the last box, 71 to the address label.
    b.dialog->Set_Lang();
    b.dialog->show();
    QCOMPARE(b.dialog->Btn_Ping->text(), QStringLiteral("<b>Anpingen</b>"));
    QCOMPARE(b.dialog->CB_Read_Conf->text(), QStringLiteral("Projekt zurücklesen"));
    // Text 71 is only the beginning of the label; the device's name is appended directly, so the
    // blank between them comes from the language text itself.
    QCOMPARE(b.dialog->L_IP_Address->text(), QStringLiteral("Adresse des KH40853"));
    QCOMPARE(b.dialog->L_IP_Address->textFormat(), Qt::PlainText);
}

QTEST_MAIN(TestUpdateDevice)
#include "tst_update_device.moc"
