/*
 * Builds an argument vector in the extractor's console form for a package's payload window and
 * runs RunArchiverMain on it, passing itself as the callback context. The two bridges cast that
 * context back and hand error and progress codes to the member handlers. Those handlers log the
 * codes and relay them through the install notifier, and the last error code is kept for
 * LastError. UnpackPackage turns any non-zero exit code into false with a message.
 */
#include "install/C7ZOperator.h"

#include <cstdio>
#include <vector>

#include "core/Log.h"
#include "install/ArchiveExtractor.h"
#include "install/ArchiverMain.h"
#include "platform/DebugOutput.h"
#include "platform/PathUtil.h"
#include "platform/ProgramPath.h"

namespace orvane {
namespace {

// Each argument is cut to at most 1023 characters, one less than this size.
constexpr std::size_t kArgumentBufferSize = 1024;

void ErrorBridge(void* context, std::int32_t code) {
  if (context != nullptr) static_cast<C7ZOperator*>(context)->OnError(code);
}

void ProgressBridge(void* context, std::uint32_t low, std::uint32_t high) {
  if (context != nullptr) static_cast<C7ZOperator*>(context)->OnProgress(low, high);
}

// Our own program path, as the extractor's argument 0.
std::string OwnProgramPath() {
  const std::string path = platform::OwnExecutablePath();
  return path.empty() ? std::string("orvane-setup") : path;
}

}  // namespace

bool C7ZOperator::UnpackPackage(const char* packagePath, std::int64_t offset, std::int64_t size,
                                const char* outputFolder, const char* password, std::string& errorText) {
  if (packagePath == nullptr || outputFolder == nullptr) return false;
  const bool exists = platform::PathFileExists(packagePath);
  WriteLog("Temp File : %s, Flag : %d\n", packagePath, exists ? 1 : 0);
  if (!exists) {
    errorText = std::string("File path not exists : ") + packagePath;
    return false;
  }

  std::vector<std::string> args = {OwnProgramPath(), "x", packagePath, std::string("-o") + outputFolder};
  if (password != nullptr && *password != '\0') args.push_back(std::string("-p") + password);
  for (auto& arg : args) {
    if (arg.size() >= kArgumentBufferSize) arg.resize(kArgumentBufferSize - 1);
  }
  // The pointers borrow from `args`, which must outlive the call and must not change meanwhile.
  std::vector<const char*> argv;
  for (const auto& arg : args) argv.push_back(arg.c_str());
  const ArchiveWindow window{offset, size};
  const int exitCode = RunArchiverMain(static_cast<int>(argv.size()), argv.data(), window, this, &ErrorBridge,
                                       &ProgressBridge);
  // A run that did not place the archive's content is a failure, not a finished install.
  if (exitCode != kArchiverOk) {
    errorText = "Extraction failed, exit code " + std::to_string(exitCode);
    return false;
  }
  return true;
}

// Only the low half is forwarded; after a successful run RunArchiverMain sends 100 here.
void C7ZOperator::OnProgress(std::uint32_t low, std::uint32_t /*high*/) {
  char message[260];
  std::snprintf(message, sizeof message, "now pos is %d \n", static_cast<int>(low));
  platform::OutputDebugText(message);
  if (notify_) notify_(kInstallNotifyProgress, static_cast<std::int32_t>(low), 0);
}

void C7ZOperator::OnError(std::int32_t code) {
  char message[260];
  std::snprintf(message, sizeof message, "\n!!! Error is %d \n", code);
  platform::OutputDebugText(message);
  // Stored before notifying, so a handler that reads LastError sees this code.
  lastError_.store(code);
  if (notify_) notify_(kInstallNotifyExtractorError, code, 0);
}

}  // namespace orvane
