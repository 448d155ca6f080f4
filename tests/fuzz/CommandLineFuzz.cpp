// libFuzzer target: arbitrary bytes as a command line, the arguments separated
// by NUL bytes (the first one is the program as started).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> args(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.emplace_back();
    } else {
      args.back() += static_cast<char>(data[i]);
    }
  }
  orvane::StartupSettings settings;
  const auto action = orvane::ParseCommandLine(args, "/opt/Lumtar/Orvane/uninstall.exe", settings);
  orvane::fuzz::Require(settings.runMode == 0 || settings.runMode == 1, "the run mode is install or uninstall");
  orvane::fuzz::Require(settings.silent == 0 || settings.silent == 1, "silent is a switch");
  (void)action;
  return 0;
}
