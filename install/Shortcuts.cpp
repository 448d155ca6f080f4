/*
 * Resolves shortcut locations to folders, then creates or deletes shortcuts in them.
 * CreateShortcut finds its place through GetLocationFolder, or uses the caller's folder for
 * CustomFolder. It creates missing start-menu folders and an optional one-level subfolder, then
 * hands the writing to MakeShellLink. The delete functions resolve with forDeletion set and remove
 * one plain name below that place. SweepShortcutPartFiles clears part files whose writing process
 * no longer exists.
 */
#include "install/Shortcuts.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "core/FolderHelpers.h"
#include "install/ShellLink.h"
#include "platform/KnownFolders.h"
#include "platform/PathUtil.h"

namespace orvane {
namespace {

std::string QuickLaunchFolder() {
  return platform::PathAppend(platform::AppDataFolder(), "Microsoft/Internet Explorer/Quick Launch");
}

// Names from callers are single path elements: no separators, no "." or "..".
bool IsPlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

}  // namespace

std::string GetLocationFolder(std::uint32_t location, bool forDeletion) {
  // Values out of range fall back to Desktop. For creation, 7 becomes Desktop, while 5
  // (CustomFolder) reaches the default and yields "". For deletion, 5 also becomes Desktop.
  if (location > (forDeletion ? 3u : 5u)) location = Desktop;
  switch (location) {
    case QuickLaunch: return QuickLaunchFolder();
    case TaskbarPinned: return platform::PathAppend(QuickLaunchFolder(), "User Pinned/TaskBar");
    case UserPrograms: return platform::UserStartMenuFolder();
    case CommonPrograms: return platform::CommonStartMenuFolder();
    case Desktop: return platform::DesktopFolder();
    default: return "";
  }
}

HRESULT CreateShortcut(const char* target, const char* folder, const char* name, std::uint32_t location,
                       const char* subfolder, const char* description, const char* icon, const char* arguments) {
  if (target == nullptr || name == nullptr) return E_POINTER;
  // For CustomFolder the caller's folder is the place; a null folder gives "", and the call then
  // fails with E_FAIL below.
  std::string place = location == CustomFolder ? std::string(folder != nullptr ? folder : "")
                                               : GetLocationFolder(location);
  if ((location == UserPrograms || location == CommonPrograms) && !place.empty()) CreateFolderPath(place);
  if (place.empty() || !platform::PathIsFolder(place)) return E_FAIL;
  if (subfolder != nullptr && *subfolder != '\0') {
    if (!IsPlainName(subfolder)) return E_FAIL;
    place = platform::PathAppend(place, subfolder);
    CreateFolderPath(place);
  }
  // `folder` is passed as the working folder even when a named location was the place. Hot key 0
  // and show command 1 have no effect on a desktop entry.
  const bool made = MakeShellLink(target, place, name, folder != nullptr ? folder : "", 0,
                                  description != nullptr ? description : "", icon != nullptr ? icon : "",
                                  arguments != nullptr ? arguments : "", 1);
  return made ? S_OK : E_FAIL;
}

bool DeleteShortcutFile(std::uint32_t location, const std::string& fileName) {
  const std::string place = GetLocationFolder(location, true);
  if (place.empty() || !platform::PathIsFolder(place)) return false;
  // A name that is not plain is skipped and the unlink result is ignored, so true only reports
  // that the location's folder exists.
  if (IsPlainName(fileName)) ::unlink(platform::PathAppend(place, fileName).c_str());
  return true;
}

bool DeleteShortcutFolder(std::uint32_t location, const std::string& folderName) {
  const std::string place = GetLocationFolder(location, true);
  if (place.empty() || !platform::PathIsFolder(place)) return false;
  if (IsPlainName(folderName)) RemoveFolderTree(platform::PathAppend(place, folderName));
  return true;
}

int SweepShortcutPartFiles(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return 0;
  // All names are collected and the listing closed before any unlink, so the folder is not changed
  // while it is being read.
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) names.push_back(entry->d_name);
  ::closedir(dir);
  int removed = 0;
  for (const std::string& name : names) {
    // "<shortcut>.desktop.part.<pid>.<counter>"
    const std::string marker = std::string(kShortcutExtension) + ".part.";
    const auto at = name.rfind(marker);
    if (at == std::string::npos || at == 0) continue;
    const std::string tail = name.substr(at + marker.size());
    const auto dot = tail.find('.');
    // Example: "App.desktop.part.4321.7" gives tail "4321.7", dot 4, pid "4321" and counter "7".
    // An empty pid or counter, or a pid of more than nine digits, is skipped.
    if (dot == std::string::npos || dot == 0 || dot > 9 || dot + 1 == tail.size()) continue;
    const std::string pid = tail.substr(0, dot);
    if (pid.find_first_not_of("0123456789") != std::string::npos ||
        tail.find_first_not_of("0123456789", dot + 1) != std::string::npos) {
      continue;
    }
    const long owner = std::strtol(pid.c_str(), nullptr, 10);
    // A file is removed only when its writer is gone. If kill with signal 0 succeeds, or fails
    // with anything but ESRCH (such as EPERM for another user's process), the owner may still be
    // writing.
    if (owner <= 0 || owner == ::getpid() || ::kill(static_cast<pid_t>(owner), 0) == 0 || errno != ESRCH) continue;
    const std::string path = platform::PathAppend(folder, name);
    struct stat info {};
    // lstat does not follow links, so only a regular file by that name is unlinked.
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    removed += ::unlink(path.c_str()) == 0;
  }
  return removed;
}

}  // namespace orvane
