#pragma once

#include "platform/Pinger.h"

#include <QString>
#include <memory>

namespace velmarix::fleet {

// A pinger for one worker of plant work; nothing when the system gives none, and then `whyNot`
// says so, with the system's reason.
std::unique_ptr<platform::Pinger> workerPinger(QString& whyNot);

} // namespace velmarix::fleet
