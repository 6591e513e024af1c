#pragma once

#include "localisation/LangStrings.h"

#include <QByteArray>

namespace velmarix {

// The table as a UTF-8 language file with a byte-order mark that reads back to the same table.
// Texts with blanks at either end are framed by pilcrows so the blanks survive trimming.
QByteArray exportLangFile(const LangStrings& table);

} // namespace velmarix
