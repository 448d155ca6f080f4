#include "platform/KnownFolders.h"

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <set>
#include <pwd.h>
#include <unistd.h>

#include "platform/DesktopUser.h"
#include "platform/PathUtil.h"
#include "platform/PlatformLog.h"
#include "platform/UserFiles.h"

namespace orvane::platform {
namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

// Logs a refused folder setting once per process.
void LogRefusedOnce(const std::string& line) {
  static std::mutex mutex;
  static std::set<std::string> logged;
  {
    std::lock_guard lock(mutex);
    if (!logged.insert(line).second) return;
  }
  PlatformLog(line);
}

// Root acting for a desktop user takes that user's folder settings only where
// they stay inside the user's home: a setting that leads elsewhere would make
// root write into a place the user chose, as root.
bool AcceptedForActingUser(const std::string& name, const std::string& value) {
  const auto user = ActingDesktopUser();
  if (!user || PathIsInside(value, user->home)) return true;
  LogRefusedOnce("user-dirs.dirs: XDG_" + name + "_DIR=\"" + value + "\" leaves the home folder " + user->home +
                 " of " + user->name + "; refused, the default is used.");
  return false;
}

// An XDG variable of the running user. Acting for a desktop user, one that
// leads out of that user's home is refused (kept variables such as sudo -E
// passes on may name the user's own folders, but never root's or others').
std::string XdgVariable(const char* name) {
  const std::string value = Environment(name);
  if (value.empty()) return value;
  const auto user = ActingDesktopUser();
  if (!user || PathIsInside(value, user->home)) return value;
  LogRefusedOnce(std::string(name) + "=\"" + value + "\" leaves the home folder " + user->home + " of " + user->name +
                 "; refused, the default is used.");
  return "";
}

// XDG_<NAME>_DIR from user-dirs.dirs, with $HOME expanded; empty when absent.
std::string UserDirsEntry(const std::string& name) {
  const std::string path = PathAppend(AppDataFolder(), "user-dirs.dirs");
  std::ifstream file;
  {
    const UserFileScope scope(path);  // read with the rights of the user whose file it is
    if (scope.Ok()) file.open(path);
  }
  const std::string prefix = "XDG_" + name + "_DIR=";
  std::string line;
  while (std::getline(file, line)) {
    if (line.rfind(prefix, 0) != 0) continue;
    std::string value = line.substr(prefix.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
    if (value.rfind("$HOME", 0) == 0) value = HomeFolder() + value.substr(5);
    if (value.empty() || value.front() != '/') return "";
    while (value.size() > 1 && value.back() == '/') value.pop_back();
    return AcceptedForActingUser(name, value) ? value : "";
  }
  return "";
}

}  // namespace

std::string HomeFolder() {
  if (ActsForDesktopUser()) return DesktopUserOfRoot()->home;
  std::string home = Environment("HOME");
  if (!home.empty()) return home;
  if (const passwd* entry = ::getpwuid(::geteuid())) return entry->pw_dir;
  return "/";
}

std::string AppDataFolder() {
  const std::string configured = XdgVariable("XDG_CONFIG_HOME");
  return configured.empty() ? PathAppend(HomeFolder(), ".config") : configured;
}

std::string DocumentsFolder() {
  const std::string entry = UserDirsEntry("DOCUMENTS");
  return entry.empty() ? PathAppend(HomeFolder(), "Documents") : entry;
}

std::string DownloadsFolder() {
  return PathAppend(PathRemoveFileSpec(DocumentsFolder()), "Downloads");
}

std::string DesktopFolder() {
  const std::string entry = UserDirsEntry("DESKTOP");
  return entry.empty() ? PathAppend(HomeFolder(), "Desktop") : entry;
}

std::string UserStartMenuFolder() {
  const std::string data = XdgVariable("XDG_DATA_HOME");
  return PathAppend(data.empty() ? PathAppend(HomeFolder(), ".local/share") : data, "applications");
}

std::string SysRoot() {
  const std::string root = Environment("ORVANE_SYSROOT");
  return root.empty() ? "/" : root;
}

std::string UnderSysRoot(const std::string& absolutePath) {
  return PathAppend(SysRoot(), absolutePath);
}

bool UsesMachineWidePlaces() {
  return ::geteuid() == 0 || !Environment("ORVANE_SYSROOT").empty();
}

std::string CommonStartMenuFolder() {
  return UsesMachineWidePlaces() ? UnderSysRoot("/usr/share/applications") : UserStartMenuFolder();
}

std::string ProgramFilesFolder() {
  return UsesMachineWidePlaces() ? UnderSysRoot("/opt") : PathAppend(HomeFolder(), ".local/opt");
}

std::string UserStoreFile() {
  return PathAppend(AppDataFolder(), "lumtar-setup/user.reg");
}

std::string MachineStoreFile() {
  return UsesMachineWidePlaces() ? UnderSysRoot("/var/lib/lumtar-setup/machine.reg") : UserStoreFile();
}

std::string TempFolder() {
  const std::string temp = Environment("TMPDIR");
  return temp.empty() ? "/tmp" : temp;
}

std::vector<std::string> UserContentFolders() {
  static const struct {
    const char* entry;
    const char* fallback;
  } kFolders[] = {{"DESKTOP", "Desktop"},     {"DOCUMENTS", "Documents"}, {"DOWNLOAD", "Downloads"},
                  {"MUSIC", "Music"},         {"PICTURES", "Pictures"},   {"PUBLICSHARE", "Public"},
                  {"TEMPLATES", "Templates"}, {"VIDEOS", "Videos"}};
  std::vector<std::string> folders;
  for (const auto& folder : kFolders) {
    const std::string entry = UserDirsEntry(folder.entry);
    folders.push_back(PathAppend(HomeFolder(), folder.fallback));
    if (!entry.empty() && entry != folders.back()) folders.push_back(entry);
  }
  return folders;
}

}  // namespace orvane::platform
