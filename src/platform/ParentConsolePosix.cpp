/*
 * Does nothing, so callers need not ask which system they run on.
 */
#include "ParentConsole.h"

namespace velmarix::platform {

void useParentConsole() {}

} // namespace velmarix::platform
