#include "platform/ListSeparator.h"

namespace velmarix::platform {

// Spreadsheets here take the separator from the file (or ask); the comma is the standard one.
QChar spreadsheetListSeparator() {
    return u',';
}

} // namespace velmarix::platform
