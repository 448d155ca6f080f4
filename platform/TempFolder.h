#pragma once
// Private temporary folders in the shared temporary folder (TempFolder()).
// Callable from any thread.
#include <string>

namespace orvane::platform {

// Creates a fresh folder "<temp>/<tick in hex>/" with mode 0700 that did not
// exist before (a name that exists is never reused). Returns it with its
// trailing "/", or "" when no folder could be made.
// The folder holds an empty file ".orvane-<pid>" naming the process that made it.
std::string MakePrivateTempFolder();

// Removes the private temporary folders that processes which have ended left
// behind (killed before they could remove them): only folders named as above,
// owned by this user, whose ".orvane-<pid>" names a process that is gone.
// Returns how many were removed.
int SweepDeadTempFolders();

}  // namespace orvane::platform
