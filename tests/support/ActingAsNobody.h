#pragma once

#include <QFile>
#include <QString>

#include <pwd.h>
#include <unistd.h>

namespace velmarix::testing {

// Root reads and writes any file, so a check of an unreadable or read-only file proves nothing
// as root: while this lives, a root test acts as the user nobody (the folder opened to it).
class ActingAsNobody {
public:
    explicit ActingAsNobody(const QString& folder) {
        if (::geteuid() != 0)
            return;
        const passwd* nobody = ::getpwnam("nobody");
        if (!nobody)
            return;
        QFile::setPermissions(folder, QFileDevice::Permissions(0x7777));
        acting_ = ::setegid(nobody->pw_gid) == 0 && ::seteuid(nobody->pw_uid) == 0;
    }
    ~ActingAsNobody() {
        // The rest of the run would prove things as the wrong user.
        if (acting_ && (::seteuid(0) != 0 || ::setegid(0) != 0))
            qFatal("cannot act as root again");
    }
    ActingAsNobody(const ActingAsNobody&) = delete;
    ActingAsNobody& operator=(const ActingAsNobody&) = delete;
    // False only as root without a user nobody to act as.
    bool possible() const { return acting_ || ::geteuid() != 0; }

private:
    bool acting_ = false;
};

} // namespace velmarix::testing
