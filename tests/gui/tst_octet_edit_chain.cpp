// The dot of the octet edits, as Set Communication (the last edit moves nowhere) and Update
// Device (the last edit takes dots) both have it; the windows' own tests type whole addresses.

#include "gui/OctetEditChain.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <array>

using namespace velmarix::gui;

// QTest keeps each column value in a QVariant, so the enum has to be known as a metatype before
// addColumn and QFETCH can use it.
Q_DECLARE_METATYPE(OctetEditChain::LastEdit)

class TestOctetEditChain : public QObject {
    Q_OBJECT
private slots:
    void keyInAnOctet_data();
    void keyInAnOctet();
};

void TestOctetEditChain::keyInAnOctet_data() {
    using Last = OctetEditChain::LastEdit;
    QTest::addColumn<Last>("last");
    QTest::addColumn<int>("typedIn");
    QTest::addColumn<char>("key");
    QTest::addColumn<QString>("nextIs"); // "ready", "disabled" or "hidden"
    QTest::addColumn<int>("focusAfter");
    QTest::addColumn<QString>("textAfter"); // of the edit typed in

    // These rows hold for both kinds of last edit. Only a dot in the edit at index 3 is treated
    // differently, so that case has one row per kind after the loop.
    for (Last last : {Last::MovesNowhere, Last::TakesDots}) {
        const char* const chain = last == Last::MovesNowhere ? "moves nowhere: " : "takes dots: ";
        // The prefix keeps row names apart, since the loop body runs twice with the same names.
        const auto row = [chain](const char* name) -> QTestData& {
            return QTest::newRow(qPrintable(QString::fromLatin1(chain) + QLatin1String(name)));
        };
        row("dot in the first moves on") << last << 0 << '.' << "ready" << 1 << "12";
        row("dot in the third moves on") << last << 2 << '.' << "ready" << 3 << "12";
        row("next disabled: dot swallowed, focus stays")
            << last << 1 << '.' << "disabled" << 1 << "12";
        row("next hidden: dot swallowed, focus stays") << last << 1 << '.' << "hidden" << 1 << "12";
        row("digit entered") << last << 0 << '3' << "ready" << 0 << "123";
        row("digit in the last entered") << last << 3 << '3' << "ready" << 3 << "123";
    }
    QTest::newRow("moves nowhere: dot in the last swallowed")
        << Last::MovesNowhere << 3 << '.' << "ready" << 3 << "12";
    QTest::newRow("takes dots: dot in the last entered")
        << Last::TakesDots << 3 << '.' << "ready" << 3 << "12.";
}

void TestOctetEditChain::keyInAnOctet() {
    QFETCH(OctetEditChain::LastEdit, last);
    QFETCH(int, typedIn);
    QFETCH(char, key);
    QFETCH(QString, nextIs);
    QFETCH(int, focusAfter);
    QFETCH(QString, textAfter);

    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    std::array<QLineEdit*, 4> edits{};
    for (QLineEdit*& e : edits) {
        e = new QLineEdit(QStringLiteral("12"), &window);
        layout->addWidget(e);
    }
    // Made before the next edit is disabled or hidden, so the chain has to look at that edit when
    // the key comes, not when it is set up.
    new OctetEditChain(&window, QList<QLineEdit*>(edits.begin(), edits.end()), last);
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // From index 3 there is no next edit, so nextIs has no effect there and the array is not read
    // past its end.
    if (typedIn + 1 < int(edits.size())) {
        if (nextIs == QLatin1String("disabled"))
            edits[typedIn + 1]->setEnabled(false);
        else if (nextIs == QLatin1String("hidden"))
            edits[typedIn + 1]->hide();
    }
    // Focus by mouse does not select the text, and end(false) puts the cursor behind "12". The key
    // is therefore added to the text: '3' gives "123" instead of replacing it.
    edits[typedIn]->setFocus(Qt::MouseFocusReason);
    edits[typedIn]->end(false);

    QTest::keyClick(edits[typedIn], key);
    QCOMPARE(edits[typedIn]->text(), textAfter);
    QCOMPARE(QApplication::focusWidget(), edits[focusAfter]);
    if (focusAfter != typedIn) {
        // Entered as by Tab: the whole text is selected, so typing replaces it.
        QCOMPARE(edits[focusAfter]->selectedText(), QStringLiteral("12"));
        QCOMPARE(edits[focusAfter]->text(), QStringLiteral("12"));
    }
}

QTEST_MAIN(TestOctetEditChain)
#include "tst_octet_edit_chain.moc"
