/*
 * Checks creating, listing, opening and searching project folders against real directories on
 * disk. init() runs before each test and each data row and builds a new temporary tree, so nothing
 * a test leaves behind reaches the next one. The refusal rows expect a particular text number and
 * an unchanged disk, while the other tests look at the folders themselves. Names for new folders
 * are held to stricter rules than names of folders that already exist, and both sides are covered
 * here.
 */
#include "localisation/TextIds.h"
#include "projects/ProjectFolders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace velmarix;

class TestProjectFolders : public QObject {
    Q_OBJECT
private slots:
    void init();
    void refusals_data();
    void refusals();
    void createsFolderAndBin();
    void listsFoldersOnly();
    void openingAcceptsWhatTheFileSystemHolds();
    void searchIgnoresAsciiCase_data();
    void searchIgnoresAsciiCase();

private:
    // Owns the tree on disk: replacing or destroying the object deletes the folder, so projects_
    // is valid only as long as this one.
    std::unique_ptr<QTemporaryDir> root_;
    QString projects_;
};

void TestProjectFolders::init() {
    // Assigning the new folder destroys the one from the previous test, with its contents.
    root_ = std::make_unique<QTemporaryDir>();
    projects_ = root_->path() + "/PROJECTS";
    QVERIFY(QDir().mkdir(projects_));
    QVERIFY(QDir().mkdir(projects_ + "/Existing"));
    // Opening for writing is what creates the file; it gives the refusals a plain file where a
    // folder would have to go.
    QFile plain(projects_ + "/Plain");
    QVERIFY(plain.open(QIODevice::WriteOnly));
}

void TestProjectFolders::refusals_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("text");
    QTest::newRow("empty") << "" << int(text::NameEmpty);
    QTest::newRow("existing") << "Existing" << int(text::NameExists);
    // Only a folder is an existing configuration; a file in the way stops the creation.
    QTest::newRow("a file of that name") << "Plain" << int(text::NameNotValid);
    QTest::newRow("question mark") << "a?b" << int(text::NameNotValid);
    QTest::newRow("star") << "a*" << int(text::NameNotValid);
    QTest::newRow("dot") << "." << int(text::NameNotValid);
    QTest::newRow("dot dot") << ".." << int(text::NameNotValid);
    // Joined to the projects folder, this would land beside PROJECTS, which is why refusals()
    // compares the listing of the parent folder.
    QTest::newRow("slash") << "../escape" << int(text::NameNotValid);
    QTest::newRow("backslash") << "a\\b" << int(text::NameNotValid);
    QTest::newRow("control character") << "a\tb" << int(text::NameNotValid);
    // Far longer than common file systems allow for one name, so it must come back as a refusal.
    QTest::newRow("10000 characters") << QString(10000, u'n') << int(text::NameNotValid);
    // What Windows would make of these is another name, or no folder at all.
    QTest::newRow("a trailing dot") << "Line 9." << int(text::NameNotValid);
    QTest::newRow("a trailing blank") << "Line 9 " << int(text::NameNotValid);
    QTest::newRow("a device name") << "CON" << int(text::NameNotValid);
    QTest::newRow("a device name in small letters, with an extension")
        << "nul.txt" << int(text::NameNotValid);
    QTest::newRow("a numbered device name") << "COM1" << int(text::NameNotValid);
    // The part before the dot, without its trailing blank, is lpt9, so neither the blank nor the
    // extension frees the name.
    QTest::newRow("a numbered device name, a blank before its dot")
        << "lpt9 .x" << int(text::NameNotValid);
}

void TestProjectFolders::refusals() {
    QFETCH(QString, name);
    QFETCH(int, text);
    const QStringList before =
        QDir(root_->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    // QCOMPARE wants the same type on both sides, hence the expected number wrapped in an
    // optional.
    QCOMPARE(createProjectFolder(projects_, name).textNumber(), std::optional<int>(text));
    QCOMPARE(Load_Existing_Configuration(projects_), QStringList{"Existing"});
    QCOMPARE(QDir(root_->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             before);
}

void TestProjectFolders::createsFolderAndBin() {
    // A leading blank is allowed and stays part of the name, unlike the trailing blank refused
    // above.
    QVERIFY(createProjectFolder(projects_, QStringLiteral(" Plant 7")).ok());
    QVERIFY(QFileInfo(projects_ + "/ Plant 7/bin").isDir());
    QVERIFY(QDir(projects_ + "/ Plant 7/bin").isEmpty());
    // Without the PROJECTS folder nothing can be created.
    QCOMPARE(createProjectFolder(root_->path() + "/missing", QStringLiteral("P")).textNumber(),
             std::optional<int>(text::NameNotValid));
}

void TestProjectFolders::listsFoldersOnly() {
    QVERIFY(QDir().mkdir(projects_ + "/.hidden"));
    QFile file(projects_ + "/a file");
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(QDir().mkdir(projects_ + "/Second"));
    QStringList names = Load_Existing_Configuration(projects_);
    // The order of the listing is not part of what is tested.
    names.sort();
    QCOMPARE(names, (QStringList{"Existing", "Second"}));
    // A missing projects folder gives an empty list.
    QCOMPARE(Load_Existing_Configuration(root_->path() + "/missing"), QStringList());
}

void TestProjectFolders::openingAcceptsWhatTheFileSystemHolds() {
    // A folder made by hand with a character new names may not hold still opens.
    QVERIFY(QDir().mkdir(projects_ + "/Plant:1"));
    QVERIFY(projectFolderExists(projects_, QStringLiteral("Plant:1")));
    QVERIFY(!isValidNewProjectName(QStringLiteral("Plant:1")));
    QVERIFY(QDir().mkdir(projects_ + "/Line 9."));
    QVERIFY(projectFolderExists(projects_, QStringLiteral("Line 9.")));
    // Names that only look like the kept ones are free.
    for (const char* free : {"CONSOLE", "COM10", "COM0", "Line .9", "NULL"})
        QVERIFY2(isValidNewProjectName(QString::fromLatin1(free)), free);
    QVERIFY(projectFolderExists(projects_, QStringLiteral("Existing")));
    QVERIFY(!projectFolderExists(projects_, QStringLiteral("Missing")));
    // This directory does exist on disk, so a bare existence check would accept it.
    QVERIFY(!projectFolderExists(projects_, QStringLiteral("..")));
    // The path leads back to Existing, but a name with separators is not the name of one folder.
    QVERIFY(!projectFolderExists(projects_, QStringLiteral("Existing/../Existing")));
    // An empty name would otherwise stand for the projects folder itself.
    QVERIFY(!projectFolderExists(projects_, QString()));
}

void TestProjectFolders::searchIgnoresAsciiCase_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("index");
    QTest::newRow("exact") << "beta" << 1;
    QTest::newRow("other case") << "BETA" << 1;
    // Alpha at 0 and ALPHA at 2 both match; the lower index wins.
    QTest::newRow("first of two matches") << "alpha" << 0;
    // Only A to Z are folded, so É and é stay different and the entry at 3 is not found.
    QTest::newRow("non-ASCII case differs") << "ÉTÉ" << -1;
    QTest::newRow("non-ASCII same") << "été" << 3;
    QTest::newRow("missing") << "gamma" << -1;
    QTest::newRow("empty") << "" << -1;
}

void TestProjectFolders::searchIgnoresAsciiCase() {
    QFETCH(QString, name);
    QFETCH(int, index);
    QCOMPARE(Search_Open_Conf({"Alpha", "Beta", "ALPHA", "été"}, name), index);
}

QTEST_GUILESS_MAIN(TestProjectFolders)
#include "tst_project_folders.moc"
