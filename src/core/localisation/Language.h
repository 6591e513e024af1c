#pragma once

#include "localisation/LangStrings.h"

#include <QString>

namespace velmarix {

// Whether `name` can name a language: one file name, so its file lies inside LANGUAGE.
bool isLanguageName(const QString& name);

// Built-in texts, then the file of `languageName` in `dirLanguage`; when that file is missing,
// or the name is not one file name, `languageName` becomes "English" and `English.lng` applies
// if it exists.
void loadLanguage(LangStrings& table, const QString& dirLanguage, QString& languageName);

} // namespace velmarix
