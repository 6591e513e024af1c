// Every window in every shipped language: no text cut off, nothing overlapping.

#include "ConfiguratorFixture.h"
#include "ShippedLanguages.h"

#include "gui/TFBootTCP.h"
#include "gui/TFNew_Project.h"
#include "gui/TFOpenConf.h"
#include "gui/TFParGen.h"
#include "gui/TFSoftOptions.h"
#include "gui/TLbButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>

using namespace velmarix;
using namespace velmarix::gui;

namespace {

// Widgets without an object name are reported by class name, so a problem line still tells what it
// is about.
QString nameOf(const QWidget* w) {
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                     : w->objectName();
}

// A control that shows text or takes input; frames and panels around them do not count.
bool isControl(const QWidget* w) {
    // QAbstractButton also takes in check boxes, which problemsIn measures separately from other
    // buttons.
    return qobject_cast<const QLabel*>(w) || qobject_cast<const QAbstractButton*>(w) ||
           qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w);
}

// Where a control draws: for a label of plain text the ink of its text (a large heading's empty
// descent may reach into the line below it), for any other control its whole box.
QRect inkOf(const QWidget* w) {
    const auto* label = qobject_cast<const QLabel*>(w);
    // The ink is computed for a single line of unformatted text, so empty, rich and wrapping
    // labels fall back to their box, as do controls that are no labels.
    if (!label || label->text().isEmpty() || label->textFormat() == Qt::RichText ||
        label->wordWrap())
        return w->geometry();
    const QFontMetrics metrics(label->font());
    const QRect content = label->contentsRect();
    // The text line is taken as vertically centred and left-aligned. With a content height of 30
    // and a font height of 20 the line starts 5 below the content's top.
    const int top = content.top() + (content.height() - metrics.height()) / 2;
    // tightBoundingRect measures from the baseline, so the ascent is added. Adding the label's
    // position gives parent coordinates, the same as geometry(), so both results can be compared.
    return metrics.tightBoundingRect(label->text())
        .translated(content.left(), top + metrics.ascent())
        .translated(label->pos());
}

// What is cut off or overlaps in `window` as it shows now.
QStringList problemsIn(QWidget* window) {
    QStringList problems;
    const QList<QWidget*> all = window->findChildren<QWidget*>();
    QList<QWidget*> shown;
    // isVisibleTo leaves out controls on tab pages that are not current, so a page has to be
    // selected before it can be checked.
    for (QWidget* w : all)
        if (w->isVisibleTo(window) && isControl(w))
            shown << w;
    for (QWidget* w : shown) {
        const QString text = nameOf(w);
        if (const auto* button = qobject_cast<const TLbButton*>(w)) {
            // These buttons judge their own caption and skip the size hint test below.
            if (!button->text().isEmpty() && !button->captionFits())
                problems << text + " cut: " + button->text();
        } else if (qobject_cast<const QLabel*>(w) || qobject_cast<const QCheckBox*>(w)) {
            const auto* label = qobject_cast<const QLabel*>(w);
            const bool wraps = label && label->wordWrap();
            // Without wrapping, the size hint is the width the whole text needs. A wrapping label
            // may rightly be narrower than its hint, so it is not tested here.
            if (!wraps && w->sizeHint().width() > w->width())
                problems << text + " cut: needs " + QString::number(w->sizeHint().width()) +
                                " has " + QString::number(w->width());
        }
        // Inside the window part that holds it.
        if (!w->parentWidget()->rect().contains(w->geometry()))
            problems << text + " runs over the edge of " + nameOf(w->parentWidget());
    }
    // Starting j at i + 1 compares a pair once: three controls give 0-1, 0-2 and 1-2.
    for (qsizetype i = 0; i < shown.size(); ++i)
        for (qsizetype j = i + 1; j < shown.size(); ++j) {
            QWidget* a = shown[i];
            QWidget* b = shown[j];
            // Geometry is relative to the parent, so only siblings have comparable rectangles.
            if (a->parentWidget() != b->parentWidget())
                continue;
            // Touching edges do not count: boxes at x 0 and x 10, both 10 wide, share no pixel.
            if (inkOf(a).intersects(inkOf(b)))
                problems << nameOf(a) + " overlaps " + nameOf(b);
        }
    // A tab title is cut when its tab is narrower than the text alone, whatever page is showing.
    if (auto* tabs = window->findChild<QTabWidget*>())
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabBar()->tabRect(i).width() <
                tabs->tabBar()->fontMetrics().horizontalAdvance(tabs->tabText(i)))
                problems << "tab cut: " + tabs->tabText(i);
    return problems;
}

} // namespace

class TestLanguagesFit : public QObject {
    Q_OBJECT
private slots:
    void everyWindowInEveryLanguage_data();
    void everyWindowInEveryLanguage();
};

// Crosses the shipped languages with nine window states. The window strings are compared literally
// in the test, so both places must change together.
void TestLanguagesFit::everyWindowInEveryLanguage_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("window");
    for (const char* language : kShippedLanguages)
        for (const char* window :
             {"main, no configuration", "main, configuration open", "new configuration",
              "open configuration", "set communication", "update device page 1",
              "update device page 2", "options: language", "options: connection"})
            QTest::newRow(qPrintable(QString::fromUtf8(language) + ", " + window))
                << QString::fromUtf8(language) << QString::fromLatin1(window);
}

void TestLanguagesFit::everyWindowInEveryLanguage() {
    QFETCH(QString, language);
    QFETCH(QString, window);
    // The language goes in as the remembered one, so start-up itself loads it.
    Configurator c(("<Conf_Settings><lastlang><language>" + language +
                    "</language></lastlang></Conf_Settings>")
                       .toUtf8());
    const QDir shipped(QStringLiteral(VELMARIX_SHIPPED_LANGUAGES));
    QVERIFY(QDir().mkpath(c.path("LANGUAGE")));
    // The language files must be in place before start().
    for (const QString& file : shipped.entryList({"*.lng", "*.bmp"}, QDir::Files))
        QVERIFY(QFile::copy(shipped.filePath(file), c.path("LANGUAGE/" + file)));
    for (const char* name : {"Line 4 Packaging", "Test"})
        QVERIFY(QDir().mkpath(c.path(QStringLiteral("PROJECTS/") + name)));
    c.start();
    // Had start-up fallen back to another language, the measurements below would say nothing about
    // this one.
    QCOMPARE(c.state.Language_Name, language);

    QWidget* shown = c.window.get();
    if (window == "main, configuration open") {
        c.state.setActiveProject(QStringLiteral("Line 4 Packaging"));
        // The state was changed directly, so the window's texts are refreshed by hand.
        c.window->Set_Lang();
    } else if (window == "new configuration") {
        shown = c.window->newProjectDialog();
    } else if (window == "open configuration") {
        shown = c.window->openConfDialog();
    } else if (window == "set communication") {
        c.state.setActiveProject(QStringLiteral("Test"));
        shown = c.window->parGenDialog();
    } else if (window.startsWith("update device")) {
        shown = c.window->bootTcpDialog();
    } else if (window.startsWith("options")) {
        shown = c.window->softOptionsDialog();
    }
    shown->show();
    if (window == "update device page 2") {
        // The flag is set and the handler called directly, so page 2 is reached without pressing
        // the ping button.
        c.window->bootTcpDialog()->Esegui_Ping = true;
        c.window->bootTcpDialog()->LbButton2Click();
    }
    if (window == "options: connection") {
        auto* options = c.window->softOptionsDialog();
        // Only the current page is measured, so this one must be brought to the front first.
        options->PC_Options->setCurrentWidget(options->TS_Con_Options);
    }
    // Problems are collected and joined, so one failing row lists everything wrong in that window.
    const QStringList problems = problemsIn(shown);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join("\n")));
}

QTEST_MAIN(TestLanguagesFit)
#include "tst_languages_fit.moc"
