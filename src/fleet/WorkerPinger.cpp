/*
 * Opens the system's pinger for one worker; whyNot is written only when there is none.
 */
#include "fleet/WorkerPinger.h"

namespace velmarix::fleet {

std::unique_ptr<platform::Pinger> workerPinger(QString& whyNot) {
    QString system;
    std::unique_ptr<platform::Pinger> pinger = platform::openSystemPingerTelling(system);
    if (!pinger)
        whyNot = QStringLiteral("no echo request can be sent: %1").arg(system);
    return pinger;
}

} // namespace velmarix::fleet
