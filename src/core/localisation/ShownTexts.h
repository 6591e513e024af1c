#pragma once

#include <QList>

namespace velmarix {

// The numbers of the texts this configurator's windows and messages show, from the table of
// built-in texts: every text there but the hidden ones. A translation of these is a complete one.
QList<int> shownTextNumbers();

} // namespace velmarix
