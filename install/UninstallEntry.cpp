/*
 * Reads and writes the product's uninstall key under the machine root through CMyRegKey, with one
 * create-write-close cycle per value. The writers return 1 or 0 so that WriteUninstallEntry can
 * fold them together with &=. ProbeUninstallStore checks that the store can be rewritten before an
 * install changes anything.
 */
#include "install/UninstallEntry.h"

#include "core/Log.h"
#include "core/ProductConstants.h"
#include "install/CMyRegKey.h"
#include "install/PackageInstaller.h"
#include "install/RegStore.h"
#include "platform/PathUtil.h"

namespace orvane {
namespace {

// "YYYY-MM-DD" -> "YYYYMMDD" (characters 0-3, 5-6, 8-9).
std::string InstallDate(const std::string& date) {
  // The zeroed buffer ends the result at the first position not copied. A seven-character text
  // gives characters 0-3 and 5-6; a three-character text gives just those three.
  char buffer[16] = {};
  const char* text = date.c_str();
  const std::size_t length = date.size();
  for (std::size_t i = 0; i < 4 && i < length; ++i) buffer[i] = text[i];
  for (std::size_t i = 0; i < 2 && 5 + i < length; ++i) buffer[4 + i] = text[5 + i];
  for (std::size_t i = 0; i < 2 && 8 + i < length; ++i) buffer[6 + i] = text[8 + i];
  return buffer;
}

}  // namespace

std::string UninstallKeyPath(const std::string& keyName) { return std::string(kUninstallBranch) + keyName; }

// Logs a failed write of `valueName`; returns 0 for it, 1 for success.
int WriteResult(long created, long written, const std::string& keyName, const std::string& valueName) {
  if (created == kRegSuccess && written == kRegSuccess) return 1;
  // The creation error is logged when the key could not be made, otherwise the write error.
  WriteLog("Registry write failed : key(%s), value(%s), error(%ld).\n", keyName.c_str(), valueName.c_str(),
           created != kRegSuccess ? created : written);
  return 0;
}

int WriteUninstallString(const std::string& keyName, const std::string& valueName, const std::string& text) {
  CMyRegKey key;
  const long created = key.Create(RegRoot::LocalMachine, UninstallKeyPath(keyName));
  // When creation fails, the write is skipped and the creation code is carried as `written` too.
  const long written = created == kRegSuccess ? key.WriteString(valueName, text) : created;
  key.Close();
  return WriteResult(created, written, keyName, valueName);
}

int WriteUninstallDword(const std::string& keyName, const std::string& valueName, std::uint32_t number) {
  CMyRegKey key;
  const long created = key.Create(RegRoot::LocalMachine, UninstallKeyPath(keyName));
  const long written = created == kRegSuccess ? key.WriteDword(valueName, number) : created;
  key.Close();
  return WriteResult(created, written, keyName, valueName);
}

long ProbeUninstallStore() {
  const long result = RegStore::ForRoot(RegRoot::LocalMachine).Update([](std::vector<RegKeyRecord>&, bool& changed) {
    // No record is touched, but marking the store changed forces a full write, so a store that
    // cannot be written shows as a nonzero result.
    changed = true;
    return kRegSuccess;
  });
  if (result != kRegSuccess) WriteLog("Registry store cannot be written : error(%ld).\n", result);
  return result;
}

int ReadUninstallDword(const std::string& keyName, const std::string& valueName, std::uint32_t& number) {
  CMyRegKey key;
  if (key.Open(RegRoot::LocalMachine, UninstallKeyPath(keyName), kKeyRead) != kRegSuccess) return 0;
  // The read's result is ignored: 1 means only that the key could be opened.
  key.ReadDword(valueName, number);
  key.Close();
  return 1;
}

bool ReadInstallLocation(const std::string& keyName, std::string& location) {
  CMyRegKey key;
  if (key.Open(RegRoot::LocalMachine, UninstallKeyPath(keyName), kKeyRead) != kRegSuccess) return false;
  key.ReadString("InstallLocation", location);
  key.Close();
  // False when the key cannot be opened or `location` is empty after the read.
  return !location.empty();
}

int DeleteUninstallItem(const std::string& keyName) {
  // An empty name would name the whole uninstall branch.
  if (NormalRegPath(keyName).empty()) return 1;
  // The delete result is not checked, so 1 is returned whether or not a key was removed.
  CMyRegKey::DeleteKey(RegRoot::LocalMachine, UninstallKeyPath(keyName));
  return 1;
}

bool WriteUninstallEntry(const PackageHeader& header, std::uint32_t setupFlags, bool silent) {
  const std::string keyName = header.KeyName();
  const std::string folder = GetInstallPath();
  const std::string exeName = header.X64Flag() != 0 ? kMainExeNameX64 : kMainExeNameX86;
  const std::string icon = platform::PathAppend(folder, exeName);
  // The uninstaller path is quoted so a folder with blanks stays one command; the quiet variant
  // appends /SILENT after the quotes.
  const std::string uninstaller = "\"" + platform::PathAppend(folder, "uninstall.exe") + "\"";
  const std::string web = header.WebAddress();
  int written = 1;

  written &= WriteUninstallString(keyName, "DisplayIcon", icon);
  written &= WriteUninstallString(keyName, "Version", header.Version());
  written &= WriteUninstallString(keyName, "DisplayVersion", header.Version());
  // The display name carries the header's date text in parentheses; InstallDate below writes the
  // same text reduced to eight characters.
  written &= WriteUninstallString(keyName, "DisplayName", header.DisplayName() + " (" + header.DateText() + ")");
  written &= WriteUninstallDword(keyName, "EstimatedSize", kEstimatedSize);
  written &= WriteUninstallString(keyName, "HelpLink", web);
  written &= WriteUninstallString(keyName, "InstallDate", InstallDate(header.DateText()));
  written &= WriteUninstallString(keyName, "InstallLocation", folder);
  written &= WriteUninstallDword(keyName, "NoModify", 1);
  written &= WriteUninstallDword(keyName, "NoRepair", 1);
  written &= WriteUninstallString(keyName, "Publisher", header.Publisher());
  written &= WriteUninstallString(keyName, "QuietUninstallString", uninstaller + " /SILENT");
  written &= WriteUninstallDword(keyName, "sEstimatedSize2", kEstimatedSize2);
  written &= WriteUninstallString(keyName, "UninstallString", uninstaller);
  written &= WriteUninstallString(keyName, "URLInfoAbout", web);
  written &= WriteUninstallString(keyName, "URLUpdateInfo", web);
  // A silent run writes no cfg_flag and logs nothing for it.
  if (!silent) {
    written &= WriteUninstallDword(keyName, kSetupFlagValue, setupFlags);
    WriteLog("Write Setup Cfg Flag : %d, root(%s), key(%s).\n", static_cast<int>(setupFlags), keyName.c_str(),
             kSetupFlagValue);
  }
  return written != 0;
}

}  // namespace orvane
