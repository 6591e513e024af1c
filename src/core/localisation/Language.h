#pragma once

#include "common/ProgramState.h"

namespace velmarix {

// Whether `name` can name a language: one file name, so its file lies inside LANGUAGE.
bool isLanguageName(const QString& name);

// Built-in texts, then the file of `Language_Name` in `Dir_Language`; when that file is
// missing, or the name is not one file name, `Language_Name` becomes "English" and `English.lng`
// applies if it exists.
void Load_Language(ProgramState& state);

} // namespace velmarix
