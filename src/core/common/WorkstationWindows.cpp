#include "common/Workstation.h"

#include <windows.h>

namespace velmarix {

QString loginName() {
    wchar_t name[257];
    DWORD size = 257;
    if (::GetUserNameW(name, &size) && size > 0)
        return QString::fromWCharArray(name, static_cast<int>(size) - 1);
    return QStringLiteral("unknown");
}

} // namespace velmarix
