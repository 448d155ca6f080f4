// libFuzzer target: arbitrary bytes as a package file whose header is read
// as the install worker reads it. Whatever the header claims, the blocks it
// accepts lie inside the package.
#include <cstddef>
#include <cstdint>
#include <string>

#include "install/PackageHeader.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {
// Path of the scratch package file, set once at start-up and overwritten with every input.
std::string g_package;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_package = orvane::fuzz::MakeFuzzHome() + "/package.exe";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  orvane::fuzz::WriteInput(g_package, data, size);
  orvane::PackageHeader header;
  // Headers the reader rejects end the run here; only accepted headers are checked further.
  if (orvane::ReadPackageHeader(g_package.c_str(), header) != orvane::S_OK) return 0;
  const auto length = static_cast<std::int64_t>(size);
  if (header.BlocksLieWithin(length)) {
    // The offset is widened to 64 bits before the size is added, so each end is summed in 64-bit
    // arithmetic.
    const std::int64_t payloadEnd = std::int64_t{header.PayloadOffset()} + header.PayloadSize();
    const std::int64_t uninstallerEnd = std::int64_t{header.UninstallerOffset()} + header.UninstallerSize();
    // Signs are tested apart from the end, since offset -10 with size 20 ends at 10 and would pass
    // the length check alone.
    orvane::fuzz::Require(header.PayloadOffset() >= 0 && header.PayloadSize() >= 0 && payloadEnd <= length,
                          "an accepted payload lies inside the package");
    orvane::fuzz::Require(header.UninstallerOffset() >= 0 && header.UninstallerSize() >= 0 && uninstallerEnd <= length,
                          "an accepted uninstaller lies inside the package");
  }
  // The seven texts together must stay shorter than the whole header of kSize bytes.
  const std::size_t texts = header.KeyName().size() + header.DisplayName().size() + header.Version().size() +
                            header.FullName().size() + header.DateText().size() + header.WebAddress().size() +
                            header.Publisher().size();
  orvane::fuzz::Require(texts < orvane::PackageHeader::kSize, "header texts stay inside their fields");
  return 0;
}
