/*
 * Builds paths under the user's Documents folder and answers start-up questions: test mode from
 * the debug settings file there, and the processor bitness.
 */
#include "core/Startup.h"

#include <atomic>

#include "core/FolderHelpers.h"
#include "core/ProductConstants.h"
#include "platform/IniReader.h"
#include "platform/KnownFolders.h"
#include "platform/PathUtil.h"
#include "platform/SystemInfo.h"

namespace orvane {
namespace {

std::atomic<bool> g_testMode{false};

}  // namespace

std::string GetDocumentsPath(const std::string& subfolder, const char* fileName, bool create) {
  std::string path = platform::PathAppend(platform::DocumentsFolder(), subfolder);
  if (create) CreateFolderPath(path);
  if (fileName != nullptr) path = platform::PathAppend(path, fileName);
  return path;
}

int ReadDebugSetting(const char* key) {
  // An empty subfolder puts the settings file directly in Documents; folder creation is attempted
  // on every call.
  const std::string path = GetDocumentsPath("", kDebugSettingsFile, true);
  if (!platform::PathFileExists(path)) return 0;
  return platform::ReadIniInt(path, "root", key, 0);
}

bool IsTestMode() {
  // While false, each call rereads the file, so setting the key to 1 later still turns test mode
  // on; once true, the file is no longer read.
  if (!g_testMode.load() && ReadDebugSetting("setup_test_mode") == 1) g_testMode.store(true);
  return g_testMode.load();
}

bool Is64BitSystem() {
  const int architecture = platform::NativeProcessorArchitecture();
  return architecture == platform::kArchitectureAmd64 || architecture == platform::kArchitectureIa64;
}

std::string InstallLogPath() {
  return GetDocumentsPath(ProductFolderPath() + "/Log/", "install.log", true);
}

}  // namespace orvane
