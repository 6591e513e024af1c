#include "localisation/Language.h"

#include "common/Paths.h"
#include "localisation/LangFile.h"

#include <QFileInfo>

namespace velmarix {

bool isLanguageName(const QString& name) {
    return isSingleFileName(name);
}

void loadLanguage(LangStrings& table, const QString& dirLanguage, QString& languageName) {
    table.Load_Default_Lang();
    const QString path = joinPath(dirLanguage, languageName + QStringLiteral(".lng"));
    if (isLanguageName(languageName) && QFileInfo(path).isFile()) {
        // A file that cannot be read leaves the built-in texts, as a missing text would.
        (void)Read_Lang_File(table, path);
        return;
    }
    languageName = QStringLiteral("English");
    const QString english = joinPath(dirLanguage, QStringLiteral("English.lng"));
    if (QFileInfo(english).isFile())
        (void)Read_Lang_File(table, english);
}

} // namespace velmarix
