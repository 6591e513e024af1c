// Where the user's files live: beside the programs (portable), or in the user's data folder for
// a system install, with the shipped languages read from beside the programs.

#include "appsettings/SettingsFile.h"
#include "session/Session.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace velmarix;

namespace {

// Missing parent folders are made first, so a path such as LANGUAGE/Deutsch.lng works in an empty
// temporary folder. A failed QVERIFY in here records the failure but returns only from this
// helper.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Stores nothing but the language, so the language a session ends up with shows whether this file
// was read.
const QByteArray kGerman = "<Conf_Settings><lastlang><language>Deutsch</language></lastlang>"
                           "</Conf_Settings>";

} // namespace

class TestDataFolder : public QObject {
    Q_OBJECT
private slots:
    void portableKeepsEverythingBesideThePrograms();
    void systemInstallUsesTheDataFolder();
    void userLanguagesComeFirst();
};

// No marker file is written here, which is what sets this case apart from the system install
// below.
void TestDataFolder::portableKeepsEverythingBesideThePrograms() {
    QTemporaryDir program;
    QTemporaryDir data;
    writeFile(program.path() + "/Velmarix.xml", kGerman);
    ProgramState state;
    (void)openSession(state, program.path(), {true, data.path()});
    QCOMPARE(state.Dir_Data, state.Dir_Program);
    QCOMPARE(state.Dir_Projects, QDir::toNativeSeparators(program.path() + "/PROJECTS"));
    QVERIFY(QFileInfo(program.path() + "/MASTER").isDir());
    // A data folder is offered to the session all the same, and it must stay empty: no folder and
    // no file may be made in it.
    QVERIFY(QDir(data.path()).isEmpty());
    // Program and data folder are one here, so the language folder must be listed once, not twice.
    QCOMPARE(state.languageFolders().size(), 1);
}

void TestDataFolder::systemInstallUsesTheDataFolder() {
    QTemporaryDir program;
    QTemporaryDir data;
    // An empty file is enough: its presence switches the session to the data folder, not its
    // content.
    writeFile(program.path() + "/" + SystemInstallMarker, "");
    writeFile(program.path() + "/LANGUAGE/Deutsch.lng", "STR17 = Neue Konfiguration\r\n");
    // A Velmarix.xml beside the programs is not the user's and is not read.
    writeFile(
        program.path() + "/Velmarix.xml",
        "<Conf_Settings><lastipadd><ipaddress>1.1.1.1</ipaddress></lastipadd></Conf_Settings>");
    writeFile(data.path() + "/Velmarix.xml", kGerman);
    ProgramState state;
    (void)openSession(state, program.path(), {true, data.path()});
    QCOMPARE(state.Dir_Program, QDir::toNativeSeparators(QDir::cleanPath(program.path())));
    QCOMPARE(state.Dir_Data, QDir::toNativeSeparators(data.path()));
    // The data folder held only Velmarix.xml before, so these three folders can only come from
    // openSession.
    for (const char* folder : {"MASTER", "PROJECTS", "LANGUAGE"})
        QVERIFY(QFileInfo(data.path() + "/" + folder).isDir());
    QVERIFY(!QFileInfo(program.path() + "/PROJECTS").exists());
    QVERIFY(!QFileInfo(program.path() + "/MASTER").exists());
    // This address stands only in the file beside the programs, so finding it in the state would
    // mean that the wrong settings were read.
    QVERIFY(state.Last_IP != QStringLiteral("1.1.1.1"));
    // The stored language is found among the shipped ones.
    QCOMPARE(state.Language_Name, QStringLiteral("Deutsch"));
    QCOMPARE(state.Lang_Strings.text(17), QStringLiteral("Neue Konfiguration"));
    // Settings are written to the data folder.
    QVERIFY(Save_Setting(state.Dir_Data, state.rememberedSettings()).ok());
    QVERIFY(QFile::exists(data.path() + "/Velmarix.xml"));
}

// Deutsch.lng stands in both folders with a different text 17, so that text tells which copy was
// loaded.
void TestDataFolder::userLanguagesComeFirst() {
    QTemporaryDir program;
    QTemporaryDir data;
    writeFile(program.path() + "/" + SystemInstallMarker, "");
    writeFile(program.path() + "/LANGUAGE/Deutsch.lng", "STR17 = shipped\r\n");
    writeFile(program.path() + "/LANGUAGE/English.lng", "STR17 = shipped English\r\n");
    writeFile(data.path() + "/LANGUAGE/Deutsch.lng", "STR17 = the user's own\r\n");
    writeFile(data.path() + "/Velmarix.xml", kGerman);
    ProgramState state;
    (void)openSession(state, program.path(), {true, data.path()});
    QCOMPARE(state.Lang_Strings.text(17), QStringLiteral("the user's own"));
    // A language found nowhere falls back to the shipped English.
    state.Language_Name = QStringLiteral("Klingon");
    // Called directly on the open session. The name in the state must change along with the texts,
    // so that it tells which language is really loaded.
    Load_Language(state);
    QCOMPARE(state.Language_Name, QStringLiteral("English"));
    QCOMPARE(state.Lang_Strings.text(17), QStringLiteral("shipped English"));
}

QTEST_GUILESS_MAIN(TestDataFolder)
#include "tst_data_folder.moc"
