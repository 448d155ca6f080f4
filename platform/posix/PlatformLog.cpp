/*
 * Sends log lines to a sink set at run time, else to debug output with a newline added; the atomic
 * pointer needs no lock.
 */
#include "platform/PlatformLog.h"

#include <atomic>

#include "platform/DebugOutput.h"

namespace orvane::platform {
namespace {

std::atomic<PlatformLogSink> g_sink{nullptr};

}  // namespace

void SetPlatformLogSink(PlatformLogSink sink) { g_sink.store(sink, std::memory_order_release); }

void PlatformLog(const std::string& line) {
  if (const PlatformLogSink sink = g_sink.load(std::memory_order_acquire)) {
    sink(line);
  } else {
    OutputDebugText(line + "\n");
  }
}

}  // namespace orvane::platform
