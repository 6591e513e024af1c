/*
 * Returns a semicolon when the user's Windows list separator begins with one, and a comma
 * otherwise, also when the lookup fails.
 */
#include "platform/ListSeparator.h"

#include <windows.h>

namespace velmarix::platform {

QChar spreadsheetListSeparator() {
    wchar_t separator[8] = {};
    if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SLIST, separator, 8) > 0 &&
        separator[0] == L';')
        return u';';
    return u',';
}

} // namespace velmarix::platform
