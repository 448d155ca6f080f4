#pragma once
// Private temporary folders in the shared temporary folder (TempFolder()).
// Callable from any thread.
#include <string>

namespace orvane::platform {

// Creates a fresh folder "<temp>/<tick in hex>/" with mode 0700 that did not
// exist before (a name that exists is never reused). Returns it with its
// trailing "/", or "" when no folder could be made.
std::string MakePrivateTempFolder();

}  // namespace orvane::platform
