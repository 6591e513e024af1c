#pragma once

#include "common/Status.h"

#include <QLockFile>
#include <QString>
#include <memory>

namespace velmarix {
class LangStrings;
}

namespace velmarix::fleet {

// Two rollouts over the same configurations would leave a converter with one's image and the
// other's firmware: one at a time for a workstation's folder, whether velmarix-cli's rollout or
// the Plant window runs it. Held until the lock goes; a refusal, worded by `texts`, names the
// first one's process.
Result<std::unique_ptr<QLockFile>> takeRolloutLock(const QString& dirData,
                                                   const LangStrings& texts);

} // namespace velmarix::fleet
