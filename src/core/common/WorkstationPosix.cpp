#include "common/Workstation.h"

#include <pwd.h>
#include <unistd.h>

namespace velmarix {

QString loginName() {
    // The account the program runs as, whatever the environment claims.
    if (const passwd* account = ::getpwuid(::geteuid()); account && account->pw_name)
        return QString::fromLocal8Bit(account->pw_name);
    return QStringLiteral("uid %1").arg(::geteuid());
}

} // namespace velmarix
