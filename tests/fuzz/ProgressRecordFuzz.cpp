// libFuzzer target: arbitrary bytes as the progress record of an interrupted
// download. The runs it accepts are the only bytes a resumed download keeps
// without fetching, so each must lie inside the package.
#include <cstddef>
#include <cstdint>
#include <string>

#include "download/ProgressRecord.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {
std::string g_record;
// The package the seeds were made for (tests/fuzz/corpus/progress_record).
constexpr std::uint32_t kPackageSize = 5 * 1048576 + 4321;
const char* const kPackageHash = "0123456789abcdef0123456789abcdef";
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_record = orvane::ProgressRecord::PathFor(orvane::fuzz::MakeFuzzHome() + "/package.exe");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  orvane::fuzz::WriteInput(g_record, data, size);
  const auto runs = orvane::ProgressRecord::Load(g_record, kPackageSize, kPackageHash);
  for (const auto& [from, to] : runs) {
    orvane::fuzz::Require(from < to && to <= kPackageSize, "a kept run lies inside the package");
  }
  return 0;
}
