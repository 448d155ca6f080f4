#include "download/ProgressRecord.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/FileWrite.h"
#include "platform/UserFiles.h"

namespace orvane {
namespace {

constexpr const char* kMagic = "orvane-runs";
constexpr int kVersion = 1;
// More runs than any record of this engine holds (a few per partly written
// chunk); a longer file is not one of ours and is not read to its end.
constexpr std::size_t kMaxRuns = 1 << 16;

}  // namespace

bool ProgressRecord::Save(const std::string& path, std::uint32_t size, const std::string& fileHash,
                          const std::vector<Run>& runs) {
  std::ostringstream text;
  text << kMagic << ' ' << kVersion << ' ' << size << ' ' << fileHash << '\n';
  for (const auto& [from, to] : runs) text << from << ' ' << to << '\n';
  const platform::UserFileScope scope(path);
  if (!scope.Ok()) return false;
  const std::string temporary = path + ".new";
  // O_NOFOLLOW and the rename: a link planted at either name is replaced, never written through.
  const int file = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (file < 0) return false;
  const std::string body = text.str();
  const bool written = platform::WriteAll(file, body.data(), body.size());
  ::close(file);
  if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

std::vector<ProgressRecord::Run> ProgressRecord::Load(const std::string& path, std::uint32_t size,
                                                      const std::string& fileHash) {
  std::ifstream in(path);
  std::string magic;
  int version = 0;
  std::uint64_t recordedSize = 0;
  std::string recordedHash;
  if (!(in >> magic >> version >> recordedSize >> recordedHash)) return {};
  if (magic != kMagic || version != kVersion || recordedSize != size || recordedHash != fileHash) return {};
  std::vector<Run> runs;
  std::uint64_t from = 0;
  std::uint64_t to = 0;
  while (in >> from >> to) {
    if (from >= to || to > size) return {};  // not a record this engine wrote: trust none of it
    if (runs.size() >= kMaxRuns) return {};
    runs.emplace_back(static_cast<std::uint32_t>(from), static_cast<std::uint32_t>(to));
  }
  if (!in.eof()) return {};
  return runs;
}

void ProgressRecord::Remove(const std::string& path) {
  const platform::UserFileScope scope(path);
  if (scope.Ok()) ::unlink(path.c_str());
}

}  // namespace orvane
