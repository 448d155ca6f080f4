/*
 * Checks the system and the installation folder before an install. System queries go through
 * replaceable functions. Folders are compared by canonical path, so links and ".." spellings still
 * match the protected list. A non-empty folder is accepted as the product's own when its
 * uninstall.exe.bin header, its install record or the uninstall entry names the key. Folders these
 * checks create are kept in a process-wide set under a mutex, so FolderMadeByChecks can answer
 * later.
 */
#include "flow/InstallChecks.h"

#include <dirent.h>
#include <strings.h>

#include <cinttypes>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <set>
#include <vector>

#include "core/FolderHelpers.h"
#include "core/JFile.h"
#include "core/Log.h"
#include "core/ProductConstants.h"
#include "flow/InstallRecord.h"
#include "core/Startup.h"
#include "install/UninstallEntry.h"
#include "platform/KnownFolders.h"
#include "install/PackageInstaller.h"
#include "platform/PathUtil.h"
#include "report/SystemFacts.h"

namespace orvane {
namespace {

// Stops at the first name other than "." and ".."; a folder that cannot be opened counts as empty.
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
  // A short read yields "", so a truncated file does not count as a marker.
  const bool whole = file.Read(header.Bytes(), PackageHeader::kSize) == static_cast<std::int64_t>(PackageHeader::kSize);
  file.Close();
  return whole ? header.KeyName() : "";
}

// Folders the checks of this run created (process-wide; window thread).
std::mutex g_madeMutex;
std::set<std::string> g_madeFolders;

// `path` without "." and ".." elements and trailing "/", resolved through
// links where it exists, so that two spellings of one folder compare equal.
std::string CanonicalFolder(const std::string& path) {
  // Relative or empty paths are returned unchanged. realpath fails for a path that does not exist
  // yet, which then is only normalized.
  if (path.empty() || path.front() != '/') return path;
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) != nullptr) return resolved;
  return platform::NormalizedPath(path);
}

bool SameFolder(const std::string& a, const std::string& b) { return CanonicalFolder(a) == CanonicalFolder(b); }

}  // namespace

bool EntryNamesFolder(const std::string& folder, const std::string& keyName) {
  std::string location;
  // The name is validated before the entry lookup, so a malformed name never reaches it.
  return IsValidKeyName(keyName) && ReadInstallLocation(keyName, location) && SameFolder(location, folder);
}

bool IsValidKeyName(const std::string& keyName) {
  // "Orvane" passes, "a..b" fails for the "..", and a 64-character name fails for its length.
  if (keyName.empty() || keyName.size() > 63 || keyName == "." || keyName.find("..") != std::string::npos) {
    return false;
  }
  for (const char c : keyName) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes are compared unsigned, so UTF-8 bytes (0x80 and up) pass while control bytes and DEL
    // fail.
    if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7f) return false;
  }
  return true;
}

bool IsProtectedFolder(const std::string& folder) {
  static const char* const kSystemFolders[] = {
      "/",         "/bin",      "/boot",     "/dev",     "/etc",           "/home",          "/lib",
      "/lib32",    "/lib64",    "/media",    "/mnt",     "/opt",           "/proc",          "/root",
      "/run",      "/sbin",     "/srv",      "/sys",     "/tmp",           "/usr",           "/usr/bin",
      "/usr/lib",  "/usr/sbin", "/usr/share", "/usr/local", "/usr/local/bin", "/usr/share/applications", "/var",
      "/var/lib",  "/var/tmp"};
  // Rebuilt on every call; each system folder below is added twice, as it is and under the system
  // root.
  std::vector<std::string> refused = platform::UserContentFolders();
  refused.push_back(platform::HomeFolder());
  refused.push_back(platform::TempFolder());
  refused.push_back(platform::ProgramFilesFolder());
  for (const char* system : kSystemFolders) {
    refused.push_back(system);
    refused.push_back(platform::UnderSysRoot(system));
  }
  const std::string canonical = CanonicalFolder(folder);
  for (const std::string& place : refused) {
    // Only exact matches are refused, so a subfolder such as /opt/x passes; empty entries are
    // skipped.
    if (!place.empty() && canonical == CanonicalFolder(place)) return true;
  }
  return false;
}

bool FolderMadeByChecks(const std::string& folder) {
  std::lock_guard lock(g_madeMutex);
  // The set holds canonical forms, so any spelling of the same folder matches.
  return g_madeFolders.count(CanonicalFolder(folder)) != 0;
}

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
  if (!marker.empty() && ::strcasecmp(marker.c_str(), keyName.c_str()) == 0) return false;
  InstallRecord record;
  if (InstallRecord::Read(folder, record) && ::strcasecmp(record.keyName.c_str(), keyName.c_str()) == 0) return false;
  return !EntryNamesFolder(folder, keyName);
}

int RunInstallChecks(SetupState& state, const std::string& path, const InstallCheckSystem& system) {
  // The order of the checks decides which message is shown when several would fail.
  if (state.x64mode.load() != 0 && !system.is64BitSystem()) {
    WriteLog("OnBtnInstall(MySkinMessagxBox)");
    return kTextNeeds64Bit;
  }
  if (!system.isSupportedSystem()) {
    WriteLog("OnBtnInstall(MySkinMessagxBox)");
    return kTextSystemTooOld;
  }
  // Only absolute paths go on, and the protected list is checked before anything is created.
  if (path.empty() || path.front() != '/' || IsProtectedFolder(path)) {
    WriteLog("Install Path refused : %s is no folder to install into.", path.c_str());
    return kTextFolderInvalid;
  }
  // Existence is read before CreateFolderPath, so only folders this call created are recorded.
  const bool existed = platform::PathFileExists(path);
  CreateFolderPath(path);
  WriteLog("Install Path Info : %s .", path.c_str());
  // Covers a failed creation and a path that names a file.
  if (!platform::PathIsFolder(path)) return kTextFolderInvalid;
  // The folder stays recorded even if the foreign-content or disk check below refuses it.
  if (!existed) {
    std::lock_guard lock(g_madeMutex);
    g_madeFolders.insert(CanonicalFolder(path));
  }
  // The install empties the folder before unpacking: a folder holding anything
  // but an installation of ours is refused, so nobody's own files are lost.
  const std::string keyName = state.Header().KeyName();
  if (IsForeignNonEmptyFolder(path, keyName)) {
    WriteLog("Install Path refused : not empty and not an installation of %s (%s).", keyName.c_str(), path.c_str());
    return kTextFolderInvalid;
  }
  // installPath is stored before the disk check, so a full disk still leaves the new path set,
  // while pathChanged is set only when every check passes.
  const std::string previous = state.InstallPath();
  state.SetInstallPath(path);
  const std::uint64_t freeMB = system.freeDiskMB(path);
  WriteLog("FreeSpace Info : %" PRIu64 " MB in %s .", freeMB, path.c_str());
  // Exactly kMinimumFreeMB free is refused too.
  if (freeMB <= kMinimumFreeMB) return kTextDiskFull;
  if (path != previous) state.pathChanged.store(true);
  return 0;
}

}  // namespace orvane
