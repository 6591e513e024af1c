#include "localisation/Language.h"

#include "common/Paths.h"
#include "localisation/LangFile.h"

#include <QFileInfo>

namespace velmarix {

bool isLanguageName(const QString& name) {
    return isSingleFileName(name);
}

void Load_Language(ProgramState& state) {
    state.Lang_Strings.Load_Default_Lang();
    const QString path = joinPath(state.Dir_Language, state.Language_Name + QStringLiteral(".lng"));
    if (isLanguageName(state.Language_Name) && QFileInfo(path).isFile()) {
        Read_Lang_File(state.Lang_Strings, path);
        return;
    }
    state.Language_Name = QStringLiteral("English");
    const QString english = joinPath(state.Dir_Language, QStringLiteral("English.lng"));
    if (QFileInfo(english).isFile())
        Read_Lang_File(state.Lang_Strings, english);
}

} // namespace velmarix
