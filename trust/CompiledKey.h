#pragma once
// The maker's public key compiled into the installer (the CMake cache variable
// ORVANE_TRUST_PUBLIC_KEY names its PEM file); empty when the build has none.
#include <string>

namespace orvane::trust {

std::string CompiledPublicKey();

}  // namespace orvane::trust
