#pragma once

#include "localisation/LangStrings.h"

#include <QString>
#include <QStringList>

namespace velmarix {

// Whether `name` can name a language: one file name, so its file lies inside LANGUAGE.
bool isLanguageName(const QString& name);

// Built-in texts, then the file of `languageName` in the first of `languageFolders` that has
// it; when none has, or the name is not one file name, `languageName` becomes "English" and
// the first `English.lng` found applies.
void loadLanguage(LangStrings& table, const QStringList& languageFolders, QString& languageName);
void loadLanguage(LangStrings& table, const QString& dirLanguage, QString& languageName);

} // namespace velmarix
