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
// product named `keyName`: neither its uninstall.exe.bin nor its install record
// carries that key name, and the product's uninstall entry does not name it as
// its InstallLocation (an uninstall that was interrupted half way).
bool IsForeignNonEmptyFolder(const std::string& folder, const std::string& keyName);

// True when the product's uninstall entry names `folder` as its InstallLocation.
bool EntryNamesFolder(const std::string& folder, const std::string& keyName);

// True for a key name that can name a folder and a registry key: not empty,
// at most 63 characters, no "/" or "\\", not "." or "..", no "..", no control
// characters.
bool IsValidKeyName(const std::string& keyName);

// True for folders nobody may install into (their content would be the
// installation's): the home folder, the person's XDG folders (Desktop,
// Documents, Downloads, Music, Pictures, Public, Templates, Videos), the
// temporary folder, Program Files itself and the system's own folders (/,
// /usr, /etc, /opt, ...), also below the system root.
bool IsProtectedFolder(const std::string& folder);

// True when the install checks of this run created `folder` (it did not exist
// before): an uninstall may then remove the folder itself.
bool FolderMadeByChecks(const std::string& folder);

// Runs the checks in order on `path` (the folder to install into). Returns 0
// when they pass (installPath is then `path`, pathChanged set when it differs
// from the one before), else the text id of the message to show.
int RunInstallChecks(SetupState& state, const std::string& path, const InstallCheckSystem& system);

}  // namespace orvane
