/*
 * Builds the product's shortcut set from a ShortcutRequest and removes it again. CreateIcons
 * resolves the executable and uninstaller paths in the install folder and picks the text function,
 * English by default. It then asks CreateShortcut for a desktop link and, through MenuShortcuts,
 * for the same three menu links in the user and the all-users menu. DeleteIcons removes them by
 * display name. RefreshIcons moves the shell icon size in the current-user store up by one and
 * back, pausing through the replaceable g_sleep pointer, then rebuilds the desktop menu caches.
 */
#include "install/ProductIcons.h"

#include <atomic>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/Log.h"
#include "core/ProductConstants.h"
#include "install/CMyRegKey.h"
#include "platform/ChildProcess.h"
#include "install/ShellLink.h"
#include "install/Shortcuts.h"
#include "platform/Clock.h"
#include "platform/DesktopUser.h"
#include "platform/KnownFolders.h"
#include "platform/PathUtil.h"
#include "platform/UserFiles.h"

namespace orvane {
namespace {

constexpr const char* kWindowMetricsKey = "Control Panel\\Desktop\\WindowMetrics";
constexpr const char* kShellIconSize = "Shell Icon Size";
constexpr int kDefaultIconSize = 32;

// The pause between the two icon size writes, on the program clock.
void ProgramSleep(int milliseconds) { platform::SleepMs(static_cast<std::uint32_t>(std::max(milliseconds, 0))); }

// RefreshIcons reads this for its pause and SetRefreshIconsSleep replaces it. It is atomic so a
// test can swap it while a worker reads it. It is never null, because the setter maps null back to
// ProgramSleep.
std::atomic<void (*)(int)> g_sleep{&ProgramSleep};

std::string ReplaceProductName(std::string text) {
  static const std::string kPlaceholder = "__PRODUCT_NAME__";
  for (auto at = text.find(kPlaceholder); at != std::string::npos; at = text.find(kPlaceholder, at)) {
    text.replace(at, kPlaceholder.size(), kProductFullName);
    // Searching resumes after the inserted name, so a full name that itself contains the
    // placeholder is not replaced again. For example, "Uninstall __PRODUCT_NAME__" becomes
    // "Uninstall " followed by kProductFullName.
    at += std::string(kProductFullName).size();
  }
  return text;
}

// Makes the three menu links of one location: the product, the uninstaller (both working in the
// install folder) and the home page address, which gets no working folder. Each description is the
// display name with the looked-up text appended directly, so "X" and "Application" give
// "XApplication".
void MenuShortcuts(const ShortcutRequest& request, const ShortcutTextFunction& text, ShortcutLocation location,
                   const std::string& target, const std::string& uninstaller) {
  const std::string& name = request.displayName;
  const char* folder = request.installFolder.c_str();
  CreateShortcut(target.c_str(), folder, name.c_str(), location, name.c_str(),
                 (name + text(kTextApplication)).c_str(), nullptr, nullptr);
  CreateShortcut(uninstaller.c_str(), folder, text(kTextUninstallProduct).c_str(), location, name.c_str(),
                 (name + text(kTextUninstallApplication)).c_str(), nullptr, nullptr);
  CreateShortcut(request.homePageAddress.c_str(), nullptr, text(kTextProductOnline).c_str(), location, name.c_str(),
                 (name + text(kTextHomepage)).c_str(), nullptr, nullptr);
}

// Writes the icon size to the window metrics key; false when the key cannot be opened.
void WriteIconSize(int size) {
  CMyRegKey key;
  // When the key cannot be opened, nothing is written and the caller is not told.
  if (key.Open(RegRoot::CurrentUser, kWindowMetricsKey, kKeyWrite) != kRegSuccess) return;
  key.WriteString(kShellIconSize, std::to_string(size));
  key.Close();
}

// The desktop's own refresh: rebuild the menu caches of the folders we write.
void UpdateDesktopDatabase() {
  const std::string program = platform::FindProgramOnPath("update-desktop-database");
  // Without the tool on PATH, the whole cache refresh is skipped.
  if (program.empty()) return;
  std::vector<std::string> folders = {platform::UserStartMenuFolder()};
  // The all-users folder is added only when it differs from the user's, so the same folder is not
  // processed twice.
  if (platform::CommonStartMenuFolder() != folders[0]) folders.push_back(platform::CommonStartMenuFolder());
  for (const std::string& folder : folders) {
    // Folders that do not exist are skipped rather than handed to the tool.
    if (!platform::PathIsFolder(folder)) continue;
    platform::ChildProcess child;
    platform::ChildOptions options;
    options.captureOutput = true;
    // The cache in the desktop user's own menu folder is written by that user.
    if (const auto user = platform::ActingUserOwning(folder)) {
      options.uid = user->uid;
      options.gid = user->gid;
      options.userName = user->name;
    }
    if (!child.Start({program, "-q", folder}, options)) continue;
    // The output is read and dropped before waiting, so each folder's run finishes before the next
    // one starts. A start failure just moves on to the next folder.
    child.ReadOutput([](const char*, std::size_t) {});
    child.Wait();
  }
}

}  // namespace

std::string EnglishShortcutText(int id) {
  switch (id) {
    case kTextUninstallApplication: return "Uninstall Application";
    case kTextApplication: return "Application";
    case kTextHomepage: return "Homepage";
    case kTextProductOnline: return ReplaceProductName("__PRODUCT_NAME__ Online");
    case kTextUninstallProduct: return ReplaceProductName("Uninstall __PRODUCT_NAME__");
    // Any other id gives an empty string, which callers append as nothing.
    default: return "";
  }
}

void SetRefreshIconsSleep(void (*sleep)(int)) { g_sleep.store(sleep != nullptr ? sleep : &ProgramSleep); }

void CreateIcons(const ShortcutRequest& request, const ShortcutTextFunction& texts) {
  // An empty function object falls back to the English texts, so callers may pass {}.
  const ShortcutTextFunction text = texts ? texts : ShortcutTextFunction(&EnglishShortcutText);
  const std::string target = platform::PathAppend(request.installFolder, request.executableName);
  // The uninstaller is always "uninstall.exe" in the install folder, whatever executableName is.
  const std::string uninstaller = platform::PathAppend(request.installFolder, "uninstall.exe");
  const std::string& name = request.displayName;
  if (request.desktop) {
    // The desktop gets only the product link, with no menu folder argument and no uninstaller or
    // home page link beside it.
    CreateShortcut(target.c_str(), request.installFolder.c_str(), name.c_str(), Desktop, nullptr,
                   (name + text(kTextApplication)).c_str(), nullptr, nullptr);
    WriteLog("Create DESKTOP Icons Finish.");
  }
  if (request.userStartMenu) {
    MenuShortcuts(request, text, UserPrograms, target, uninstaller);
    WriteLog("Create START_MENU Icons Finish.");
  }
  if (request.commonStartMenu) {
    MenuShortcuts(request, text, CommonPrograms, target, uninstaller);
    WriteLog("Create COMMON_MENU Icons Finish.");
  }
}

void DeleteIcons(const std::string& displayName) {
  const std::string linkName = displayName + kShortcutExtension;
  // Each of the three rounds repeats all five removals: both menus plus the desktop, quick launch
  // and pinned taskbar locations.
  for (int round = 0; round < 3; ++round) {
    DeleteShortcutFolder(UserPrograms, displayName);
    DeleteShortcutFolder(CommonPrograms, displayName);
    DeleteShortcutFile(Desktop, linkName);
    DeleteShortcutFile(QuickLaunch, linkName);
    DeleteShortcutFile(TaskbarPinned, linkName);
  }
  WriteLog("End delete Icon.");
}

void RefreshIcons() {
  // Stays 32 when the key cannot be opened, the value cannot be read, or atoi yields zero or less,
  // which includes non-numeric text.
  int current = kDefaultIconSize;
  {
    CMyRegKey key;
    if (key.Open(RegRoot::CurrentUser, kWindowMetricsKey, kKeyRead) == kRegSuccess) {
      char buffer[256] = {};
      // One byte less than the buffer is offered, so the zero-initialised last byte stays a
      // terminator.
      std::uint32_t size = sizeof buffer - 1;
      if (key.ReadText(kShellIconSize, buffer, size) == kRegSuccess) {
        const int read = std::atoi(buffer);
        if (read > 0) current = read;
      }
      key.Close();
    }
  }
  // For example, a stored "32" is written as "33" and then, after the pause, back as "32". When
  // nothing was readable, the value ends at 32.
  WriteIconSize(current + 1);
  g_sleep.load()(200);
  WriteIconSize(current);
  UpdateDesktopDatabase();
}

}  // namespace orvane
