// Qt's own buttons (Yes, No in a message box) speak the configurator's language: Qt's translation
// for a shipped language, Qt's English for English and for languages users add; and the main
// window follows the language it starts in and every change.

#include "ConfiguratorFixture.h"

#include "gui/QtStandardTexts.h"
#include "gui/TFSoftOptions.h"
#include "gui/TLbButton.h"

#include <QAbstractButton>
#include <QLibraryInfo>
#include <QMessageBox>

using namespace velmarix::gui;

namespace {

QString yesButtonText() {
    QMessageBox box(QMessageBox::Question, "t", "q", QMessageBox::Yes | QMessageBox::No);
    return box.button(QMessageBox::Yes)->text();
}

} // namespace

class TestQtStandardTexts : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void followsTheLanguage_data();
    void followsTheLanguage();
    void theMainWindowFollowsItsLanguage();
    void aSwitchInOptionsReachesQtsWordsAtOnce();
};

void TestQtStandardTexts::initTestCase() {
    if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_de.qm"))
        QSKIP("Qt's translations are not installed (package qt6-translations-l10n)");
}

void TestQtStandardTexts::followsTheLanguage_data() {
    QTest::addColumn<QStringList>("languages"); // chosen one after the other; the last counts
    QTest::addColumn<bool>("translated");
    QTest::addColumn<QString>("yes");
    QTest::newRow("Deutsch") << QStringList{"Deutsch"} << true << "&Ja";
    QTest::newRow("Italiano") << QStringList{"Italiano"} << true << QString::fromUtf8("&Sì");
    QTest::newRow("English") << QStringList{"English"} << false << "&Yes";
    QTest::newRow("a language a user added") << QStringList{"Klingon"} << false << "&Yes";
    QTest::newRow("Deutsch, then Español")
        << QStringList{"Deutsch", "Español"} << true << QString::fromUtf8("&Sí");
    QTest::newRow("Deutsch, then English") << QStringList{"Deutsch", "English"} << false << "&Yes";
}

void TestQtStandardTexts::followsTheLanguage() {
    QFETCH(QStringList, languages);
    QtStandardTexts texts;
    bool translated = false;
    for (const QString& language : languages)
        translated = texts.follow(language);
    QTEST(translated, "translated");
    QTEST(yesButtonText(), "yes");
}

void TestQtStandardTexts::theMainWindowFollowsItsLanguage() {
    {
        Configurator german("<Conf_Settings><lastlang><language>Deutsch</language></lastlang>"
                            "</Conf_Settings>");
        QFile shipped(VELMARIX_SHIPPED_LANGUAGES "/Deutsch.lng");
        QVERIFY(shipped.open(QIODevice::ReadOnly));
        german.write("LANGUAGE/Deutsch.lng", shipped.readAll());
        german.start();
        QCOMPARE(german.state.Language_Name, QStringLiteral("Deutsch"));
        QCOMPARE(yesButtonText(), QStringLiteral("&Ja"));
        german.state.Language_Name = QStringLiteral("English");
        german.window->Change_Language();
        QCOMPARE(yesButtonText(), QStringLiteral("&Yes"));
    }
    // The window gone, Qt's words are its own again.
    QCOMPARE(yesButtonText(), QStringLiteral("&Yes"));
}

// Chosen in Options, a language is Qt's too at once, not after a restart; Cancel takes both back.
void TestQtStandardTexts::aSwitchInOptionsReachesQtsWordsAtOnce() {
    Configurator c;
    QFile shipped(VELMARIX_SHIPPED_LANGUAGES "/Deutsch.lng");
    QVERIFY(shipped.open(QIODevice::ReadOnly));
    c.write("LANGUAGE/Deutsch.lng", shipped.readAll());
    c.start();
    TFSoftOptions* options = c.window->softOptionsDialog();
    options->show();
    QCOMPARE(options->SL_Languages.front(), QStringLiteral("Deutsch.lng"));
    c.prompts.answers = {true};
    options->LangClick(1);
    QCOMPARE(yesButtonText(), QStringLiteral("&Ja"));
    options->Btn_Cancel->click();
    QCOMPARE(yesButtonText(), QStringLiteral("&Yes"));
}

QTEST_MAIN(TestQtStandardTexts)
#include "tst_qt_standard_texts.moc"
