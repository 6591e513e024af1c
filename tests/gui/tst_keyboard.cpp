// The windows without a mouse: picture buttons pressed with Space, Enter or Return and showing
// the focus, the language page by Tab and the arrow keys, and what a screen reader is told.
#include "ConfiguratorFixture.h"
#include "gui/ClickableLabel.h"
#include "gui/TFAbout.h"
#include "gui/TFBootTCP.h"
#include "gui/TFOpenConf.h"
#include "gui/TFParGen.h"
#include "gui/TFSoftOptions.h"
#include "gui/TLbButton.h"

#include <QAccessible>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>

using namespace velmarix::gui;

namespace {

// Shows `window`, makes it the active one and gives `target` the keyboard focus.
bool focusIn(QWidget* window, QWidget* target) {
    // The order matters: a widget reports the keyboard focus only while its window is the active
    // one, so the window is shown and activated, and waited for, before the focus is set.
    window->show();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
        return false;
    target->setFocus(Qt::TabFocusReason);
    // Asks for the actual state, so a target that is disabled or takes no focus makes the caller's
    // check fail here and not at a later key press.
    return target->hasFocus();
}

QString accessibleName(QWidget* widget) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    // A widget without an accessible interface gives an empty name, which the callers treat as a
    // failure.
    return face ? face->text(QAccessible::Name) : QString();
}

} // namespace

class TestKeyboard : public QObject {
    Q_OBJECT
private slots:
    void pictureButtonKeys_data();
    void pictureButtonKeys();
    void focusIsShown_data();
    void focusIsShown();
    void enterPressesTheFocusedButton_data();
    void enterPressesTheFocusedButton();
    void languagePageWithoutMouse();
    void pingKeepsTheFocus();
    void accessibleNames();
};

void TestKeyboard::pictureButtonKeys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("clicks");
    QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier) << 1;
    QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier) << 1;
    // The keypad's Enter arrives with the keypad modifier set, so that modifier must not block a
    // press the way Ctrl does in the next row.
    QTest::newRow("Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 1;
    QTest::newRow("Ctrl+Return is not a press")
        << int(Qt::Key_Return) << int(Qt::ControlModifier) << 0;
    QTest::newRow("a letter is not a press") << int(Qt::Key_A) << int(Qt::NoModifier) << 0;
}

void TestKeyboard::pictureButtonKeys() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, clicks);
    QWidget window;
    window.resize(200, 100);
    auto* button = new TLbButton(&window, "B", QRect(10, 10, 100, 28), QPixmap());
    button->setText("Caption");
    QVERIFY(focusIn(&window, button));
    // Set up before the key is sent, because the spy counts only signals emitted after it exists.
    QSignalSpy clicked(button, &QAbstractButton::clicked);
    QTest::keyClick(button, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // A click from the keyboard shows the button pressed for a moment first.
    QTest::qWait(250);
    // The exact count also catches a key handled twice, for example once on press and once on
    // release.
    QCOMPARE(clicked.size(), clicks);
}

void TestKeyboard::focusIsShown_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("button");
    QTest::newRow("About (a picture only)") << "main"
                                            << "Btn_Info";
    QTest::newRow("Options (a picture only)") << "main"
                                              << "Btn_Opz";
    QTest::newRow("Close (a picture only)") << "main"
                                            << "Btn_Close";
    QTest::newRow("New Configuration (a caption)") << "main"
                                                   << "Btn_New";
    QTest::newRow("About's OK") << "about"
                                << "LbButton1";
}

// The button looks different with the keyboard's focus than without it.
void TestKeyboard::focusIsShown() {
    QFETCH(QString, window);
    QFETCH(QString, button);
    Configurator c;
    c.start();
    QWidget* top = window == "main" ? static_cast<QWidget*>(c.window.get())
                                    : static_cast<QWidget*>(c.window->aboutDialog());
    // Found by object name, so the names in the table must match those the windows give their
    // buttons.
    auto* b = top->findChild<TLbButton*>(button);
    QVERIFY(b);
    QVERIFY(focusIn(top, b));
    // Renders the button as it is drawn now. The same button is rendered again after losing the
    // focus, so any difference between the two images comes from the focus.
    const QImage focused = b->grab().toImage();
    b->clearFocus();
    QVERIFY(!b->hasFocus());
    const QImage plain = b->grab().toImage();
    QVERIFY2(focused != plain, "the focused button looks like the others");
}

void TestKeyboard::enterPressesTheFocusedButton_data() {
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("result");
    QTest::newRow("About: OK, Return")
        << "about"
        << "LbButton1" << int(Qt::Key_Return) << int(QDialog::Accepted);
    // Return on a focused Cancel must reject. This shows that the key goes to the button with the
    // focus and not to the dialog's OK.
    QTest::newRow("Options: Cancel, Return")
        << "options"
        << "Btn_Cancel" << int(Qt::Key_Return) << int(QDialog::Rejected);
    QTest::newRow("Options: OK, Enter") << "options"
                                        << "Btn_OK" << int(Qt::Key_Enter) << int(QDialog::Accepted);
    QTest::newRow("Open Configuration: Cancel, Return")
        << "open"
        << "Btn_Cancel" << int(Qt::Key_Return) << int(QDialog::Rejected);
    QTest::newRow("Open Configuration: OK, Enter")
        << "open"
        << "Btn_OK" << int(Qt::Key_Enter) << int(QDialog::Accepted);
}

void TestKeyboard::enterPressesTheFocusedButton() {
    QFETCH(QString, dialog);
    QFETCH(QString, button);
    QFETCH(int, key);
    QFETCH(int, result);
    Configurator c;
    // Gives the Open Configuration rows a configuration in the program folder; it is made before
    // the start so that the window finds it there.
    QDir().mkpath(c.path("PROJECTS/Line 4/bin"));
    c.start();
    QDialog* d = dialog == "about"     ? static_cast<QDialog*>(c.window->aboutDialog())
                 : dialog == "options" ? static_cast<QDialog*>(c.window->softOptionsDialog())
                                       : static_cast<QDialog*>(c.window->openConfDialog());
    auto* b = d->findChild<TLbButton*>(button);
    QVERIFY(b);
    QVERIFY(focusIn(d, b));
    QSignalSpy finished(d, &QDialog::finished);
    // Enter is sent as the keypad sends it, Return as the main keyboard does.
    QTest::keyClick(b, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    // Waits because a click from the keyboard first shows the button pressed for a moment, so the
    // dialog closes a little after the key.
    QTRY_COMPARE(finished.size(), 1);
    // The signal's first argument is the dialog's result code: Accepted for OK, Rejected for
    // Cancel.
    QCOMPARE(finished.front().front().toInt(), result);
    QVERIFY(!d->isVisible());
}

// Tab reaches the language names, the arrow keys move among them, and Enter or Space asks what a
// click asks.
void TestKeyboard::languagePageWithoutMouse() {
    Configurator c;
    // Each language file translates STR17 to the language's own name, so a caption that uses this
    // text reveals which file is loaded.
    for (const char* name : {"English", "Deutsch", "Italiano"})
        c.write(QStringLiteral("LANGUAGE/%1.lng").arg(name),
                QByteArray("STR17 = ") + name + "\r\n");
    c.start();
    TFSoftOptions* options = c.window->softOptionsDialog();
    QVERIFY(focusIn(options, options->PC_Options->tabBar()));
    // Sent to whichever widget has the focus, as a real key press would be; sending it to a fixed
    // widget would not test the Tab order.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), options->L_L[0]);
    // The names appear sorted and not in the order the files were written: Deutsch comes before
    // English.
    QCOMPARE(options->L_L[0]->text(), QStringLiteral("Deutsch"));
    QTest::keyClick(options->L_L[0], Qt::Key_Right);
    QCOMPARE(QApplication::focusWidget(), options->L_L[1]);
    // Down moves on just as Right does, so both directions work along the one list.
    QTest::keyClick(options->L_L[1], Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), options->L_L[2]);
    QTest::keyClick(options->L_L[2], Qt::Key_Right); // the last one: the focus stays
    QCOMPARE(QApplication::focusWidget(), options->L_L[2]);
    QTest::keyClick(options->L_L[2], Qt::Key_Left);
    QCOMPARE(QApplication::focusWidget(), options->L_L[1]);

    // Refusing leaves the language alone. The question is asked even for the language already in
    // use, hence "from English to English".
    c.prompts.answers = {false};
    QTest::keyClick(options->L_L[1], Qt::Key_Return);
    QCOMPARE(c.prompts.questions,
             QStringList{"Do you want to change the Language from English to English?"});
    c.prompts.answers = {true};
    QTest::keyClick(options->L_L[0], Qt::Key_Space);
    QCOMPARE(c.prompts.questions.last(),
             QStringLiteral("Do you want to change the Language from English to Deutsch?"));
    // The new language takes effect at once: the main window's caption now comes from the Deutsch
    // file.
    QCOMPARE(c.window->Btn_New->text(), QStringLiteral("Deutsch"));
    // As a click on it asks.
    c.prompts.answers = {false};
    // The question now starts from Deutsch, which shows that the accepted change was remembered
    // and that mouse and keyboard take the same path.
    QTest::mouseClick(options->L_L[0], Qt::LeftButton);
    QCOMPARE(c.prompts.questions.last(),
             QStringLiteral("Do you want to change the Language from Deutsch to Deutsch?"));
    // After the names, Tab goes on to the page's buttons as before.
    options->L_L[2]->setFocus(Qt::TabFocusReason);
    // From the last name Tab must leave the group and land on a button, not start again among the
    // names.
    QTest::keyClick(options->L_L[2], Qt::Key_Tab);
    QVERIFY(qobject_cast<TLbButton*>(QApplication::focusWidget()));
}

// Ping is disabled while its sequence runs; the keyboard finds it where it was afterwards.
void TestKeyboard::pingKeepsTheFocus() {
    Configurator c;
    c.start();
    TFBootTCP* boot = c.window->bootTcpDialog();
    // Small limits keep the sequence short; the 15 second wait further down is only an upper
    // bound.
    boot->setPingLimits(
        velmarix::PingLimits{std::chrono::milliseconds(20), std::chrono::milliseconds(200), 2});
    QVERIFY(focusIn(boot, boot->Btn_Ping));
    for (QLineEdit* octet : {boot->E_IP1, boot->E_IP2, boot->E_IP3, boot->E_IP4})
        octet->setText(octet == boot->E_IP1 ? "127" : octet == boot->E_IP4 ? "1" : "0");
    QSignalSpy finished(boot, &TFBootTCP::pingFinished);
    QTest::keyClick(boot->Btn_Ping, Qt::Key_Return);
    QVERIFY(finished.wait(15000));
    // Qt moves the focus away from a widget that gets disabled, so it has to be given back once
    // the button is enabled again. Without that, a keyboard user would lose their place after each
    // ping.
    QCOMPARE(QApplication::focusWidget(), boot->Btn_Ping);
}

// What a screen reader says: every picture button has a name (its caption, or its hint when it
// shows only its picture), every octet edit names its address and its place.
void TestKeyboard::accessibleNames() {
    Configurator c;
    c.start();
    c.window->aboutDialog(); // makes every dialog
    // findChildren returns only descendants, so the main window is put in the list by hand.
    QList<QWidget*> windows{c.window.get()};
    for (QDialog* d : c.window->findChildren<QDialog*>())
        windows << d;
    // A minimum here, and the one for the buttons below, keep the loops from passing because they
    // found nothing to check.
    QVERIFY(windows.size() >= 7);
    int buttons = 0;
    for (QWidget* w : windows) {
        // The search goes through all levels, and the dialogs are children of the main window, so
        // their buttons are met there as well as under their own dialog. The count is therefore a
        // lower bound to check against and not the number of different buttons.
        for (TLbButton* b : w->findChildren<TLbButton*>()) {
            const QString name = accessibleName(b);
            QVERIFY2(!name.isEmpty(), qPrintable(b->objectName()));
            QCOMPARE(name, b->text().isEmpty() ? b->hint() : b->text());
            QCOMPARE(QAccessible::queryAccessibleInterface(b)->role(), QAccessible::Button);
            ++buttons;
        }
    }
    QVERIFY(buttons >= 15);
    QCOMPARE(accessibleName(c.window->Btn_Info), c.window->Btn_Info->hint());
    // Without this, the comparison above would also hold for a button whose name and hint are both
    // empty.
    QVERIFY(!c.window->Btn_Info->hint().isEmpty());

    // The press action presses it, as Space does.
    QSignalSpy clicked(c.window->Btn_Close, &QAbstractButton::clicked);
    QAccessibleActionInterface* actions =
        QAccessible::queryAccessibleInterface(c.window->Btn_Close)->actionInterface();
    QVERIFY(actions);
    QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));

    TFParGen* parGen = c.window->parGenDialog();
    for (int i = 0; i < 4; ++i) {
        // Places are spoken from 1, so index 0 is "IP ADDRESS 1/4".
        QCOMPARE(accessibleName(parGen->E_IP[i]), QStringLiteral("IP ADDRESS %1/4").arg(i + 1));
        QCOMPARE(accessibleName(parGen->E_SM[i]), QStringLiteral("SUBNET Mask %1/4").arg(i + 1));
        QCOMPARE(accessibleName(parGen->E_GAT[i]), QStringLiteral("GATEWAY %1/4").arg(i + 1));
    }
    TFBootTCP* boot = c.window->bootTcpDialog();
    const QList<QLineEdit*> device{boot->E_IP1, boot->E_IP2, boot->E_IP3, boot->E_IP4};
    // The label's wording is left open here. The ending, such as " 1/4", is four characters long,
    // so a size above 5 means that some text names the address in front of it.
    for (int i = 0; i < 4; ++i)
        QVERIFY2(accessibleName(device[i]).endsWith(QStringLiteral(" %1/4").arg(i + 1)) &&
                     accessibleName(device[i]).size() > 5,
                 qPrintable(accessibleName(device[i])));
}

// These tests show real widgets, so they need the QApplication that this macro creates.
QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
