/*
 * Reports administrator rights when the effective user id is zero, that is, the root account.
 */
#include "platform/Administrator.h"

#include <unistd.h>

namespace orvane::platform {

bool IsAdministrator() { return ::geteuid() == 0; }

}  // namespace orvane::platform
