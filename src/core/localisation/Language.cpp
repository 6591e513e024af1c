#include "localisation/Language.h"

#include "common/Paths.h"
#include "localisation/LangFile.h"

#include <QFileInfo>

#include <optional>

namespace velmarix {

bool isLanguageName(const QString& name) {
    return isSingleFileName(name);
}

namespace {

// The first folder's file of that language.
std::optional<QString> languageFile(const QStringList& folders, const QString& name) {
    if (!isLanguageName(name))
        return std::nullopt;
    for (const QString& folder : folders) {
        const QString path = joinPath(folder, name + QStringLiteral(".lng"));
        if (QFileInfo(path).isFile())
            return path;
    }
    return std::nullopt;
}

} // namespace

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
