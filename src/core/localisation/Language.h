#pragma once

#include "localisation/LangStrings.h"

#include <QString>
#include <QStringList>

namespace velmarix {

// Whether `name` can name a language: one file name, so its file lies inside LANGUAGE.
bool isLanguageName(const QString& name);

// Whether the file at `path` counts as a language file: a regular file, or a link to one, that
// opens for reading and is no larger than a language file may be. The Options window lists only
// these and loadLanguage takes only these, so a listed language always loads.
bool isLanguageFile(const QString& path);

// The languages of `languageFolders` as file names ("Deutsch.lng"), each once, in the folders'
// order: exactly the names loadLanguage finds a language file for.
QStringList languageFileNames(const QStringList& languageFolders);

// Built-in texts, then the file of `languageName` in the first of `languageFolders` that has
// it; when none has, or the name is not one file name, `languageName` becomes "English" and
// the first `English.lng` found applies.
void loadLanguage(LangStrings& table, const QStringList& languageFolders, QString& languageName);
void loadLanguage(LangStrings& table, const QString& dirLanguage, QString& languageName);

} // namespace velmarix
