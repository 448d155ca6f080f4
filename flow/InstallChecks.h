#pragma once
// The checks behind the install button: 64-bit system for a 64-bit product,
// a supported system version, an installation folder that exists (created
// when missing) and is empty or an installation of this product, and more
// than 256 MB free. Runs on the window thread before a worker starts.
#include <cstdint>
#include <functional>
#include <string>

#include "flow/SetupState.h"

namespace orvane {

inline constexpr int kTextSystemTooOld = 29;
inline constexpr int kTextFolderInvalid = 30;
inline constexpr int kTextDiskFull = 31;
inline constexpr int kTextNeeds64Bit = 32;
inline constexpr std::uint64_t kMinimumFreeMB = 256;  // this much or less is refused

// The system queries of the checks; tests replace them.
struct InstallCheckSystem {
  std::function<bool()> is64BitSystem;
  std::function<bool()> isSupportedSystem;
  std::function<std::uint64_t(const std::string& path)> freeDiskMB;

  // The running system's answers.
  static InstallCheckSystem Real();
};

// The folder proposed when none is given: Program Files, the maker folder and
// the key name (<sysroot>/opt/Lumtar/Orvane).
std::string DefaultInstallFolder(const std::string& keyName, bool x64);

// True when `folder` exists, holds anything, and is not an installation of the
// product named `keyName` (its uninstall.exe.bin carries that key name).
bool IsForeignNonEmptyFolder(const std::string& folder, const std::string& keyName);

// Runs the checks in order on `path` (the folder to install into). Returns 0
// when they pass (installPath is then `path`, pathChanged set when it differs
// from the one before), else the text id of the message to show.
int RunInstallChecks(SetupState& state, const std::string& path, const InstallCheckSystem& system);

}  // namespace orvane
