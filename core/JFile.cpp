/*
 * Wraps a C stdio stream. Open turns the flag bits into an fopen mode, creates parent folders when
 * it writes a missing file, and rejects folders. The other methods forward to fseeko, fread,
 * fwrite and ftello, and return -1 while no stream is open. Length moves to the end and back, so
 * the stream must be seekable.
 */
#include "core/JFile.h"

#include <sys/stat.h>

#include <cerrno>

#include "core/FolderHelpers.h"
#include "platform/PathUtil.h"

namespace orvane {
namespace {

// The stream mode of a flag combination; text and binary are the same here.
const char* StreamMode(unsigned flags) {
  const bool write = flags & JFile::kWrite;
  const bool read = flags & JFile::kRead;
  // Read plus write gives "a" with kText, so 0x103 appends; without kText it gives "w+", which
  // truncates.
  if (write && read) return (flags & JFile::kText) ? "a" : "w+";
  if (write) return "w";
  return "r";
}

}  // namespace

JFile::~JFile() { Close(); }

bool JFile::Open(const std::string& path, unsigned flags) {
  // A missing file opened without kWrite fails with LastError -1, and fopen is never tried.
  if (!platform::PathFileExists(path)) {
    if (!(flags & kWrite)) {
      Close();
      lastError_ = -1;
      return false;
    }
    CreateParentFolders(path);
  }
  Close();
  // errno is cleared so that a failed fopen reports its own error.
  errno = 0;
  stream_ = std::fopen(path.c_str(), StreamMode(flags));
  lastError_ = stream_ == nullptr ? errno : 0;
  // A folder opens for reading here, but it is not a file (as on Windows, where the open fails).
  struct stat info {};
  if (stream_ != nullptr && ::fstat(::fileno(stream_), &info) == 0 && S_ISDIR(info.st_mode)) {
    Close();
    lastError_ = EISDIR;
  }
  return stream_ != nullptr;
}

void JFile::Close() {
  if (stream_ != nullptr) std::fclose(stream_);
  stream_ = nullptr;
}

std::int64_t JFile::Seek(std::int64_t offset, int origin) {
  if (stream_ == nullptr || origin < 0 || origin > 2) return -1;
  // Maps origin 0, 1 and 2 to the stdio constants; the range check above keeps the index in
  // bounds.
  static constexpr int kOrigins[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  return ::fseeko(stream_, static_cast<off_t>(offset), kOrigins[origin]) == 0 ? 0 : -1;
}

std::int64_t JFile::Read(void* buffer, std::int64_t count) {
  if (stream_ == nullptr || buffer == nullptr || count < 0) return -1;
  return static_cast<std::int64_t>(std::fread(buffer, 1, static_cast<std::size_t>(count), stream_));
}

std::int64_t JFile::Write(const void* buffer, std::int64_t count) {
  if (stream_ == nullptr || buffer == nullptr || count < 0) return -1;
  return static_cast<std::int64_t>(std::fwrite(buffer, 1, static_cast<std::size_t>(count), stream_));
}

std::int64_t JFile::Tell() {
  if (stream_ == nullptr) return -1;
  return static_cast<std::int64_t>(::ftello(stream_));
}

std::int64_t JFile::SeekEnd() { return Seek(0, 2); }

std::int64_t JFile::Rewind() { return Seek(0, 0); }

std::int64_t JFile::Length() {
  if (stream_ == nullptr) return -1;
  const std::int64_t position = Tell();
  if (SeekEnd() != 0) return -1;
  const std::int64_t length = Tell();
  // Returns to the position held before the call.
  Seek(position, 0);
  return length;
}

}  // namespace orvane
