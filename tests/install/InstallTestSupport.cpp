/*
 * Gives the extraction tests their file, process and package helpers. RunProgram starts a child
 * with no shell and collects its output, and Make7z uses it to drive the real 7z, throwing when 7z
 * fails. WritePackage lays out 64 'P' bytes with the header offset stored at byte 32, followed by
 * the header, the payload and the uninstaller. TreeContents walks a folder with lstat into a
 * sorted map, so links are recorded and never followed. NotifyRecord guards its events with a
 * mutex, because notifications may arrive from another thread.
 */
#include "tests/install/InstallTestSupport.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "core/Log.h"
#include "platform/ChildProcess.h"
#include "platform/PathUtil.h"

namespace orvane::test {
namespace {

// Recurses depth first, naming each entry by its path relative to root. A folder that cannot be
// opened simply adds nothing. readdir order does not matter because the map sorts its keys.
void Walk(const std::string& root, const std::string& relative, std::map<std::string, std::string>& out) {
  const std::string folder = relative.empty() ? root : root + "/" + relative;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = ::readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    const std::string child = relative.empty() ? entry->d_name : relative + "/" + entry->d_name;
    const std::string path = root + "/" + child;
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) continue;
    if (S_ISLNK(info.st_mode)) {
      char target[4096] = {};
      // readlink does not add a terminator and returns -1 on failure, so only size bytes are used,
      // and a failure gives an empty target.
      const ssize_t size = ::readlink(path.c_str(), target, sizeof target - 1);
      out[child] = "-> " + std::string(target, size > 0 ? static_cast<std::size_t>(size) : 0);
    } else if (S_ISDIR(info.st_mode)) {
      // Folders get a trailing slash and an empty value, so an empty folder still shows up in the
      // map.
      out[child + "/"] = "";
      Walk(root, child, out);
    } else {
      out[child] = ReadFileBytes(path);
    }
  }
  ::closedir(dir);
}

}  // namespace

int RunProgram(const std::vector<std::string>& args, const std::string& folder, std::string* output) {
  platform::ChildProcess child;
  platform::ChildOptions options;
  options.workingFolder = folder;
  options.captureOutput = true;
  // Returns -1 when the child cannot start, which callers treat as failure the same as any nonzero
  // status.
  if (!child.Start(args, options)) return -1;
  std::string text;
  // Reads all of the child's output before waiting for it to exit.
  child.ReadOutput([&](const char* data, std::size_t size) { text.append(data, size); });
  if (output != nullptr) *output = text;
  return child.Wait();
}

void Make7z(const std::string& folder, const std::string& archive, const std::vector<std::string>& items) {
  std::vector<std::string> args = {"7z", "a", "-t7z", "-snl", "-bd", archive};
  args.insert(args.end(), items.begin(), items.end());
  std::string output;
  // Throws instead of asserting, so a failure stops the caller even inside helper lambdas. The
  // message carries 7z's output.
  if (RunProgram(args, folder, &output) != 0) throw std::runtime_error("7z a failed: " + output);
}

PackageHeader WritePackage(const std::string& path, PackageParts parts) {
  constexpr std::int32_t kHeaderAt = 64;
  // The payload starts right after the header. For example, a 100-byte payload places the
  // uninstaller at 64 + kSize + 100.
  const auto payloadAt = static_cast<std::int32_t>(kHeaderAt + PackageHeader::kSize);
  parts.header.SetPayload(payloadAt, static_cast<std::int32_t>(parts.payload.size()));
  parts.header.SetUninstaller(payloadAt + static_cast<std::int32_t>(parts.payload.size()),
                              static_cast<std::int32_t>(parts.uninstaller.size()));
  std::string bytes(kHeaderAt, 'P');
  // Stores the header offset, 64, at byte 32 of the lead-in.
  PackageHeader::WriteInt32(reinterpret_cast<unsigned char*>(bytes.data()) + 32, kHeaderAt);
  bytes.append(reinterpret_cast<const char*>(parts.header.Bytes()), PackageHeader::kSize);
  bytes += parts.payload;
  bytes += parts.uninstaller;
  std::ofstream(path, std::ios::binary) << bytes;
  return parts.header;
}

std::map<std::string, std::string> TreeContents(const std::string& folder) {
  std::map<std::string, std::string> out;
  Walk(folder, "", out);
  return out;
}

void NotifyRecord::Add(std::int32_t kind, std::int32_t value) {
  std::lock_guard lock(mutex);
  events.emplace_back(kind, value);
}

std::vector<std::pair<std::int32_t, std::int32_t>> NotifyRecord::Events() {
  std::lock_guard lock(mutex);
  // Returns a copy, so the caller reads a snapshot while other threads may still be adding events.
  return events;
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  // Reads the whole file as bytes; a file that cannot be opened yields an empty string.
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace orvane::test
