#include "common/ProcessGone.h"

#include <cerrno>
#include <csignal>
#include <sys/types.h>

namespace velmarix {

bool processIsGone(qint64 pid) {
    if (pid <= 0 || pid != static_cast<pid_t>(pid))
        return false;
    // EPERM: it runs, under another user.
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

} // namespace velmarix
