// The system's pinger, the same on every system; each twin (SystemPingerPosix.cpp,
// SystemPingerWindows.cpp) opens it in its own terms.

#include "platform/Pinger.h"

namespace velmarix::platform {

std::unique_ptr<Pinger> openSystemPinger() {
    QString whyNot;
    return openSystemPingerTelling(whyNot);
}

} // namespace velmarix::platform
