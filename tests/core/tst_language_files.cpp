// Which .lng files count as languages: the Options window's list and the loader take the same
// files, so a listed language always loads and a file the loader takes is never missing.

#include "ActingAsNobody.h"
#include "common/RegularFile.h"
#include "localisation/Language.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace velmarix;

namespace {

using velmarix::testing::ActingAsNobody;

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

constexpr QFileDevice::Permissions kReadOnly = QFileDevice::ReadOwner | QFileDevice::ReadUser |
                                               QFileDevice::ReadGroup | QFileDevice::ReadOther;
constexpr QFileDevice::Permissions kWriteOnly = QFileDevice::WriteOwner | QFileDevice::WriteUser;

const QByteArray kOwnText = "STR0 = own\r\n";

// Makes `folder`/`name` the kind of thing the row names; false when that failed.
bool plant(const QString& folder, const QString& name, const QString& kind) {
    const QString at = folder + u'/' + name;
    const QString target = folder + QStringLiteral("/target.dat");
    const auto file = [](const QString& path, QFileDevice::Permissions permissions) {
        return writeFile(path, kOwnText) && (permissions == QFileDevice::Permissions() ||
                                             QFile::setPermissions(path, permissions));
    };
    if (kind == "regular file")
        return file(at, {});
    if (kind == "read-only file")
        return file(at, kReadOnly);
    if (kind == "unreadable file")
        return file(at, kWriteOnly);
    if (kind == "link to a regular file")
        return file(target, {}) && QFile::link(target, at);
    if (kind == "relative link to a regular file")
        return file(target, {}) && QFile::link(QStringLiteral("target.dat"), at);
    if (kind == "link to a read-only file")
        return file(target, kReadOnly) && QFile::link(target, at);
    if (kind == "link to an unreadable file")
        return file(target, kWriteOnly) && QFile::link(target, at);
    if (kind == "link to a link to a regular file")
        return file(target, {}) && QFile::link(target, folder + QStringLiteral("/middle.dat")) &&
               QFile::link(folder + QStringLiteral("/middle.dat"), at);
    if (kind == "broken link")
        return QFile::link(folder + QStringLiteral("/missing.dat"), at);
    if (kind == "folder")
        return QDir().mkpath(at);
    if (kind == "link to a folder")
        return QDir().mkpath(target) && QFile::link(target, at);
    if (kind == "FIFO")
        return ::mkfifo(QFile::encodeName(at).constData(), 0644) == 0;
    if (kind == "as large as a language file may be" ||
        kind == "larger than a language file may be") {
        // Sparse: the NULs after the line end the text, so the line still applies.
        const qint64 size = MaxLangFileBytes + (kind.startsWith("larger") ? 1 : 0);
        QFile big(at);
        return file(at, {}) && big.resize(size);
    }
    return false;
}

} // namespace

class TestLanguageFiles : public QObject {
    Q_OBJECT
private slots:
    void listAndLoaderTakeTheSameFiles_data();
    void listAndLoaderTakeTheSameFiles();
};

void TestLanguageFiles::listAndLoaderTakeTheSameFiles_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("counts");

    const QString deutsch = QStringLiteral("Deutsch.lng");
    for (const char* kind :
         {"regular file", "read-only file", "link to a regular file",
          "relative link to a regular file", "link to a read-only file",
          "link to a link to a regular file", "as large as a language file may be"})
        QTest::newRow(kind) << kind << deutsch << true;
    for (const char* kind :
         {"unreadable file", "link to an unreadable file", "broken link", "folder",
          "link to a folder", "FIFO", "larger than a language file may be"})
        QTest::newRow(kind) << kind << deutsch << false;
    // The loader asks for "Deutsch.lng", and here case counts.
    QTest::newRow("capital suffix") << "regular file"
                                    << "Deutsch.LNG" << false;
    // No language has an empty name.
    QTest::newRow("only the suffix") << "regular file"
                                     << ".lng" << false;
}

void TestLanguageFiles::listAndLoaderTakeTheSameFiles() {
    QFETCH(QString, kind);
    QFETCH(QString, fileName);
    QFETCH(bool, counts);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString user = root.path() + QStringLiteral("/user");
    const QString shipped = root.path() + QStringLiteral("/shipped");
    QVERIFY(QDir().mkpath(user));
    QVERIFY(QDir().mkpath(shipped));
    QVERIFY(writeFile(shipped + QStringLiteral("/Deutsch.lng"), "STR0 = shipped\r\n"));
    QVERIFY(plant(user, fileName, kind));
    const QString language = fileName.chopped(4);

    const ActingAsNobody unprivileged(root.path());
    if (!unprivileged.possible())
        QSKIP("Root reads any file, and there is no user nobody to act as.");

    // The file the loader asks for by the language's name.
    QCOMPARE(isLanguageFile(user + QStringLiteral("/Deutsch.lng")), counts);
    QCOMPARE(languageFileNames({user}), counts ? QStringList{fileName} : QStringList{});
    // The user's folder comes first; a file of the same name there that does not count leaves
    // the shipped one, for the list and the loader alike.
    QCOMPARE(languageFileNames({user, shipped}), QStringList{QStringLiteral("Deutsch.lng")});

    LangStrings table;
    QString name = language;
    loadLanguage(table, QStringList{user, shipped}, name);
    if (language == QStringLiteral("Deutsch")) {
        QCOMPARE(name, language);
        QCOMPARE(table.text(0), counts ? QStringLiteral("own") : QStringLiteral("shipped"));
    }
    name = language;
    loadLanguage(table, QStringList{user}, name);
    QCOMPARE(name, counts ? language : QStringLiteral("English"));
    QCOMPARE(table.text(0) == QStringLiteral("own"), counts);
}

QTEST_GUILESS_MAIN(TestLanguageFiles)
#include "tst_language_files.moc"
