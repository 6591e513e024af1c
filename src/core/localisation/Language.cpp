#include "localisation/Language.h"

#include "common/Paths.h"
#include "common/RegularFile.h"
#include "localisation/LangFile.h"

#include <QDir>
#include <QFile>

#include <optional>

namespace velmarix {

bool isLanguageName(const QString& name) {
    return isSingleFileName(name);
}

bool isLanguageFile(const QString& path) {
    // Opened as the reader opens it: links followed, anything but a regular file refused, and
    // the permissions of whoever runs the program decide.
    QFile file;
    return openRegularFile(file, path).ok() && file.size() <= MaxLangFileBytes;
}

namespace {

const QString kLangSuffix = QStringLiteral(".lng");

// The file of that language in `folder`, when it has one that counts.
std::optional<QString> languageFileIn(const QString& folder, const QString& name) {
    if (!isLanguageName(name))
        return std::nullopt;
    QString path = joinPath(folder, name + kLangSuffix);
    if (!isLanguageFile(path))
        return std::nullopt;
    return path;
}

// The first folder's file of that language.
std::optional<QString> languageFile(const QStringList& folders, const QString& name) {
    for (const QString& folder : folders)
        if (std::optional<QString> path = languageFileIn(folder, name))
            return path;
    return std::nullopt;
}

} // namespace

QStringList languageFileNames(const QStringList& languageFolders) {
    QStringList names;
    for (const QString& folder : languageFolders) {
        const QStringList entries = QDir(folder).entryList(
            {QLatin1Char('*') + kLangSuffix}, QDir::Files | QDir::Hidden | QDir::System);
        for (const QString& entry : entries) {
            // Each name is looked up as loadLanguage looks it up: where case counts, "X.LNG"
            // is no file of language "X".
            const QString name = entry.chopped(kLangSuffix.size());
            const QString fileName = name + kLangSuffix;
            if (!names.contains(fileName) && languageFileIn(folder, name))
                names.append(fileName);
        }
    }
    return names;
}

void loadLanguage(LangStrings& table, const QStringList& languageFolders, QString& languageName) {
    table.Load_Default_Lang();
    if (const std::optional<QString> path = languageFile(languageFolders, languageName)) {
        // A file that cannot be read leaves the built-in texts, as a missing text would.
        (void)Read_Lang_File(table, *path);
        return;
    }
    languageName = QStringLiteral("English");
    if (const std::optional<QString> english = languageFile(languageFolders, languageName))
        (void)Read_Lang_File(table, *english);
}

void loadLanguage(LangStrings& table, const QString& dirLanguage, QString& languageName) {
    loadLanguage(table, QStringList{dirLanguage}, languageName);
}

} // namespace velmarix
