// libFuzzer target: arbitrary bytes as the statistics service's reply to a
// report, judged as the poster judges it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "report/ReportPoster.h"

namespace {
volatile bool g_sink = false;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  g_sink = orvane::IsConfirmingReply(std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
