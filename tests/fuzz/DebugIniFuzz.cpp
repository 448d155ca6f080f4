// libFuzzer target: arbitrary bytes as the debug settings file, read for its
// three keys as start-up reads them.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/IniReader.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {
std::string g_ini;
volatile int g_sink = 0;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_ini = orvane::fuzz::MakeFuzzHome() + "/LumDebugConfig.ini";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  orvane::fuzz::WriteInput(g_ini, data, size);
  using orvane::platform::ReadIniInt;
  g_sink = ReadIniInt(g_ini, "root", "show_info_view", 0) + ReadIniInt(g_ini, "root", "setup_test_mode", 0) +
           ReadIniInt(g_ini, "ROOT", "setup_test_language", -1);
  return 0;
}
