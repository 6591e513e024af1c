#pragma once

#include "localisation/LangStrings.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace velmarix {

// The text of a language file: encoding by byte-order mark (UTF-8, UTF-16 LE/BE), Windows-1252
// without one; a NUL character ends the text.
QString decodeLangFileText(const QByteArray& bytes);

// Applies the lines of a decoded language file to `table`.
void applyLangFileText(LangStrings& table, QStringView text);

// Applies the language file at `path`; a file that cannot be read (not a regular file, or one
// too large to be a language file) changes nothing and gives its error.
Status Read_Lang_File(LangStrings& table, const QString& path);

} // namespace velmarix
