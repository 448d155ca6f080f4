/*
 * Answers questions about the host system: whether its kernel major version is supported, how much
 * disk space is free, and where a folder under Downloads lies. The version check tries three
 * sources in turn and treats a major of 0 as a failed read. Each attempt is logged.
 */
#include "report/SystemFacts.h"

#include "core/FolderHelpers.h"
#include "core/Log.h"
#include "platform/DiskSpace.h"
#include "platform/KnownFolders.h"
#include "platform/PathUtil.h"

namespace orvane {
namespace {

constexpr int kFirstSupportedKernelMajor = 4;

}  // namespace

// Examples: 3.x is refused, 4.0 and above pass, and a failed read (major 0) is refused.
bool IsSupportedSystemVersion(const platform::KernelVersion& version) {
  return version.major >= kFirstSupportedKernelMajor;
}

bool IsWindows7OrLater() {
  platform::KernelVersion version = platform::RunningKernelVersion();
  if (version.major != 0) {
    WriteLog("Window Version : %d,%d", version.major, version.minor);
  } else {
    WriteLog("First get window version failed. Do second method.");
    version = platform::KernelVersionOfReleaseFile();
    if (version.major != 0) WriteLog("Window Version : %d,%d", version.major, version.minor);
  }
  // Runs when the first source failed and the release file gave 0 as well.
  if (version.major == 0) {
    WriteLog("Second get window version failed. Do third method.");
    version = platform::KernelVersionOfBannerFile();
    WriteLog("Window Version : %d,%d", version.major, version.minor);
  }
  return IsSupportedSystemVersion(version);
}

std::uint64_t GetFreeDiskMB(const std::string& path) {
  std::uint64_t freeBytes = 0;
  if (!platform::FreeDiskBytes(path, freeBytes)) return 0;
  // Floors to whole mebibytes: 1610612736 bytes gives 1536. A failed read gives 0, the same as a
  // full disk.
  return static_cast<std::uint64_t>(static_cast<double>(freeBytes) / 1024.0 / 1024.0);
}

std::string GetDownloadsPath(const std::string& subfolder, const char* fileName, bool create) {
  std::string path = platform::PathAppend(platform::DownloadsFolder(), subfolder);
  // Only the folder is created, never the file, and `create` false leaves the disk untouched.
  if (create) CreateFolderPath(path);
  // A null `fileName` gives the folder path itself.
  if (fileName != nullptr) path = platform::PathAppend(path, fileName);
  return path;
}

}  // namespace orvane
