/*
 * Appends timestamped lines to one text file and can forward each message to a sink. WriteLog
 * formats a message and passes it to the single ILog from GetLog; WriteLine prefixes the time
 * since Open, appends under the mutex, then calls the sink. Before Open no path is set, so lines
 * reach only the sink.
 */
#include "core/Log.h"

#include <cstdarg>
#include <cstdio>

#include "core/FolderHelpers.h"
#include "platform/Clock.h"
#include "platform/PathUtil.h"
#include "platform/PlatformLog.h"
#include "platform/UserFiles.h"

namespace orvane {

ILog::~ILog() = default;

std::string ILog::FormatTimePrefix(std::uint32_t elapsedMs) {
  const std::uint32_t seconds = elapsedMs / 1000u;
  char prefix[48];
  // Example: 3723500 ms is 3723 s, giving "01:02:03 : ".
  std::snprintf(prefix, sizeof prefix, "%02u:%02u:%02u : ", seconds / 3600u, seconds % 3600u / 60u, seconds % 60u);
  return prefix;
}

int ILog::Open(const std::string& path) {
  {
    std::lock_guard lock(mutex_);
    path_ = path;
  }
  startTick_.store(platform::GetTickCount32());
  AppendToFile("\n\n----------------------------------------\n00:00:00 : Init Log OK.\n");
  return 1;
}

void ILog::SetSink(LogLineSink sink) { sink_.store(sink); }

std::string ILog::Path() const {
  std::lock_guard lock(mutex_);
  return path_;
}

void ILog::AppendToFile(const std::string& text) {
  std::lock_guard lock(mutex_);
  if (path_.empty()) return;
  const platform::UserFileScope scope(path_);  // in the desktop user's home: written as that user
  // Any failure from here on drops the text without reporting it.
  if (!scope.Ok()) return;
  if (!platform::PathFileExists(path_)) CreateParentFolders(path_);
  std::FILE* file = std::fopen(path_.c_str(), "a");
  if (file == nullptr) return;
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
}

void ILog::WriteLine(const char* message) {
  // Unsigned subtraction keeps the elapsed time right across one wrap of the tick counter.
  const std::uint32_t elapsed = platform::GetTickCount32() - startTick_.load();
  AppendToFile(FormatTimePrefix(elapsed) + message + "\n");
  // The sink runs outside the mutex and its return value is ignored.
  if (const LogLineSink sink = sink_.load()) sink(message);
}

ILog& GetLog() {
  static ILog* log = [] {
    // Platform log lines are routed back through WriteLog, so they get the time prefix too.
    platform::SetPlatformLogSink([](const std::string& line) { WriteLog("%s", line.c_str()); });
    return new ILog();  // lives until the process ends, also for late worker threads
  }();
  return *log;
}

void WriteLog(const char* format, ...) {
  char message[ILog::kMessageBufferSize] = {};
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  GetLog().WriteLine(message);
}

}  // namespace orvane
