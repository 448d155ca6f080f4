#include "flow/InstallChecks.h"

#include <dirent.h>
#include <strings.h>

#include <cinttypes>

#include "core/FolderHelpers.h"
#include "core/JFile.h"
#include "core/Log.h"
#include "core/ProductConstants.h"
#include "core/Startup.h"
#include "install/PackageInstaller.h"
#include "platform/PathUtil.h"
#include "report/SystemFacts.h"

namespace orvane {
namespace {

bool FolderHasEntries(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return false;
  bool any = false;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") {
      any = true;
      break;
    }
  }
  ::closedir(dir);
  return any;
}

// The key name in the folder's uninstall.exe.bin, "" when there is none.
std::string MarkerKeyName(const std::string& folder) {
  JFile file;
  if (!file.Open(platform::PathAppend(folder, "uninstall.exe.bin"), 0x201)) return "";
  PackageHeader header;
  const bool whole = file.Read(header.Bytes(), PackageHeader::kSize) == static_cast<std::int64_t>(PackageHeader::kSize);
  file.Close();
  return whole ? header.KeyName() : "";
}

}  // namespace

InstallCheckSystem InstallCheckSystem::Real() {
  return {&Is64BitSystem, &IsWindows7OrLater, &GetFreeDiskMB};
}

std::string DefaultInstallFolder(const std::string& keyName, bool x64) {
  std::string folder;
  GetProgramPath(folder, platform::PathAppend(kMakerFolderName, keyName), false, x64);
  return folder;
}

bool IsForeignNonEmptyFolder(const std::string& folder, const std::string& keyName) {
  if (!platform::PathIsFolder(folder) || !FolderHasEntries(folder)) return false;
  const std::string marker = MarkerKeyName(folder);
  return marker.empty() || ::strcasecmp(marker.c_str(), keyName.c_str()) != 0;
}

int RunInstallChecks(SetupState& state, const std::string& path, const InstallCheckSystem& system) {
  if (state.x64mode.load() != 0 && !system.is64BitSystem()) {
    WriteLog("OnBtnInstall(MySkinMessagxBox)");
    return kTextNeeds64Bit;
  }
  if (!system.isSupportedSystem()) {
    WriteLog("OnBtnInstall(MySkinMessagxBox)");
    return kTextSystemTooOld;
  }
  CreateFolderPath(path);
  WriteLog("Install Path Info : %s .", path.c_str());
  if (path.empty() || !platform::PathIsFolder(path)) return kTextFolderInvalid;
  // The install empties the folder before unpacking: a folder holding anything
  // but an installation of ours is refused, so nobody's own files are lost.
  const std::string keyName = state.Header().KeyName();
  if (IsForeignNonEmptyFolder(path, keyName)) {
    WriteLog("Install Path refused : not empty and not an installation of %s (%s).", keyName.c_str(), path.c_str());
    return kTextFolderInvalid;
  }
  const std::string previous = state.InstallPath();
  state.SetInstallPath(path);
  const std::uint64_t freeMB = system.freeDiskMB(path);
  WriteLog("FreeSpace Info : %" PRIu64 " MB in %s .", freeMB, path.c_str());
  if (freeMB <= kMinimumFreeMB) return kTextDiskFull;
  if (path != previous) state.pathChanged.store(true);
  return 0;
}

}  // namespace orvane
