#pragma once
// Whether the installer holds the rights of the system's administrator.

namespace orvane::platform {

// True when the process runs with the administrator's rights (effective uid 0).
bool IsAdministrator();

}  // namespace orvane::platform
