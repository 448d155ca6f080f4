// libFuzzer target: arbitrary bytes as the text of a registry store file. A
// text that parses is written back and read again: the store rewrites itself
// whole on every change, so whatever it accepted must survive that unchanged.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "install/RegFileFormat.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

bool SameKeys(const std::vector<orvane::RegKeyRecord>& a, const std::vector<orvane::RegKeyRecord>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k) {
    if (!orvane::SameRegName(a[k].path, b[k].path) || a[k].values.size() != b[k].values.size()) return false;
    for (std::size_t v = 0; v < a[k].values.size(); ++v) {
      const auto& x = a[k].values[v];
      const auto& y = b[k].values[v];
      if (x.name != y.name || x.type != y.type || x.data != y.data) return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<orvane::RegKeyRecord> keys;
  std::string error;
  if (!orvane::ParseRegFile(text, "HKEY_LOCAL_MACHINE", keys, error)) return 0;
  for (const auto& key : keys) {
    (void)orvane::NormalRegPath(key.path);
    (void)orvane::ParentRegPath(key.path);
    for (const auto& value : key.values) (void)orvane::FindRegValue(key, value.name);
  }
  const std::string written = orvane::FormatRegFile("HKEY_LOCAL_MACHINE", keys);
  std::vector<orvane::RegKeyRecord> again;
  orvane::fuzz::Require(orvane::ParseRegFile(written, "HKEY_LOCAL_MACHINE", again, error),
                        "a store text written by FormatRegFile reads again");
  orvane::fuzz::Require(SameKeys(keys, again), "keys and values survive a write and a read");
  return 0;
}
