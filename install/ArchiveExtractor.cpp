/*
 * Streams a 7z archive held in a byte window of a file into an ExtractedTree. Run wraps the window
 * in WindowSource, whose callbacks feed libarchive, then reads each header and passes the entry to
 * the tree by kind. Regular files are made with CreateFile, filled by WriteData and closed out
 * with FinishFile. A skipped entry is logged and extraction goes on; a refused or failed one ends
 * the run. Error keeps the first failure text and passes codes other than zero to the error
 * callback. Progress follows the furthest byte read. Stop requests are checked before each header
 * and after each data block.
 */
#include "install/ArchiveExtractor.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "core/Log.h"
#include "install/ExtractedTree.h"
#include "platform/FileWrite.h"

namespace orvane {
namespace {

// One 1 MiB read buffer, sized once in Run and reused for every read.
constexpr std::size_t kReadBlock = 1 << 20;

// The archive's bytes: a window of an open file, read with pread so that the
// reader's seeks (7z keeps its directory at the end) cost nothing.
struct WindowSource {
  int fd = -1;
  std::int64_t offset = 0;
  std::int64_t size = 0;
  std::int64_t position = 0;
  // Past the directory read: the furthest byte of packed data read so far.
  bool counting = false;
  std::int64_t furthest = 0;
  std::vector<char> buffer;

  ~WindowSource() {
    if (fd >= 0) ::close(fd);
  }

  // Reads into the shared buffer, capped at what is left of the window; 0 tells libarchive the end
  // is reached. pread leaves the descriptor's own offset unused, so seeks only move `position`.
  // Interrupted reads are retried.
  static la_ssize_t Read(struct archive* a, void* data, const void** block) {
    auto* self = static_cast<WindowSource*>(data);
    const auto want = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(self->buffer.size()), self->size - self->position));
    *block = self->buffer.data();
    if (want == 0) return 0;
    ssize_t got;
    do {
      got = ::pread(self->fd, self->buffer.data(), want, self->offset + self->position);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
      archive_set_error(a, errno, "read error: %s", std::strerror(errno));
      return ARCHIVE_FATAL;
    }
    self->position += got;
    if (self->counting) self->furthest = std::max(self->furthest, self->position);
    return got;
  }

  // Positions are relative to the window. With offset 1000 and size 5000, SEEK_END -32 gives
  // position 4968, which is file byte 5968. A target past the end is clamped to `size`, so the
  // next Read returns 0.
  static la_int64_t Seek(struct archive*, void* data, la_int64_t offset, int whence) {
    auto* self = static_cast<WindowSource*>(data);
    std::int64_t target = offset;
    if (whence == SEEK_CUR) target += self->position;
    if (whence == SEEK_END) target += self->size;
    if (target < 0) return ARCHIVE_FATAL;
    self->position = std::min(target, self->size);
    return self->position;
  }

  // A skip is cut to the bytes remaining and returns how many were skipped, 0 at the end.
  static la_int64_t Skip(struct archive*, void* data, la_int64_t request) {
    auto* self = static_cast<WindowSource*>(data);
    const std::int64_t skipped = std::max<std::int64_t>(0, std::min(request, self->size - self->position));
    self->position += skipped;
    return skipped;
  }
};

// 7z stores names in UTF-16; libarchive hands them out in the character set
// of the thread's locale. This thread reads them as UTF-8 while it extracts,
// whatever the process's locale (a program that never called setlocale has
// "C", in which no name outside ASCII converts).
class Utf8ThreadLocale {
 public:
  // If "C.UTF-8" is not available, locale_ is zero and the thread keeps its locale, so names
  // outside ASCII may not convert. uselocale changes only this thread.
  Utf8ThreadLocale() : locale_(::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0))) {
    if (locale_ != static_cast<locale_t>(0)) previous_ = ::uselocale(locale_);
  }
  ~Utf8ThreadLocale() {
    if (locale_ == static_cast<locale_t>(0)) return;
    ::uselocale(previous_);
    ::freelocale(locale_);
  }
  Utf8ThreadLocale(const Utf8ThreadLocale&) = delete;
  Utf8ThreadLocale& operator=(const Utf8ThreadLocale&) = delete;

 private:
  locale_t locale_;
  locale_t previous_ = static_cast<locale_t>(0);
};

struct ArchiveCloser {
  void operator()(struct archive* a) const { archive_read_free(a); }
};
using ArchiveHandle = std::unique_ptr<struct archive, ArchiveCloser>;

std::string ReaderError(struct archive* a) {
  const char* text = archive_error_string(a);
  return text != nullptr ? text : "unknown error";
}

// Either encrypted file data or encrypted headers make the entry unreadable without a password.
bool Encrypted(struct archive_entry* entry) {
  return archive_entry_is_data_encrypted(entry) > 0 || archive_entry_is_metadata_encrypted(entry) > 0;
}

}  // namespace

// Code 0: a stop sets the text but does not trigger the error callback.
int ArchiveExtractor::Stopped() {
  Error(0, "stopped on request");
  return kArchiverStopped;
}

void ArchiveExtractor::Error(std::int32_t code, const std::string& text) {
  if (errorText_.empty()) errorText_ = text;
  if (code != 0 && onError_ != nullptr) onError_(context_, code);
}

// By the archive's bytes read so far: the 7z directory at the end is read
// before the first entry, so the count runs from the packed data's start.
void ArchiveExtractor::Progress() {
  // Nothing to report before Run sets the pointer, or for an empty window, which would otherwise
  // divide by zero.
  if (readSize_ <= 0 || readPosition_ == nullptr) return;
  // 2500 of 10000 bytes read gives 25; the cap keeps 100 for the caller.
  const int percent = static_cast<int>(std::min<std::int64_t>(99, *readPosition_ * 100 / readSize_));
  // Only a rising percentage is reported, so the callback sees each value at most once.
  if (percent <= lastPercent_) return;
  lastPercent_ = percent;
  if (onProgress_ != nullptr) onProgress_(context_, static_cast<std::uint32_t>(percent), 0);
}

int ArchiveExtractor::Run(const std::string& archivePath, const ArchiveWindow& window, ExtractedTree& tree) {
  WindowSource source;
  source.fd = ::open(archivePath.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat info {};
  if (source.fd < 0 || ::fstat(source.fd, &info) != 0) {
    Error(0, "cannot open " + archivePath + ": " + std::strerror(errno));
    return kArchiverFatal;
  }
  // Bytes of the file from the window's start; this is negative when the offset lies past the
  // file's end.
  const std::int64_t available = static_cast<std::int64_t>(info.st_size) - window.offset;
  source.offset = window.offset;
  // A size of -1 means to the end of the file; a larger size is cut to what the file holds.
  source.size = window.size < 0 ? available : std::min(window.size, available);
  if (window.offset < 0 || source.size < 0) {
    Error(0, "the archive lies outside " + archivePath);
    return kArchiverFatal;
  }
  ::posix_fadvise(source.fd, source.offset, source.size, POSIX_FADV_SEQUENTIAL);
  source.buffer.resize(kReadBlock);
  // Progress reads the furthest position counted by the source.
  readPosition_ = &source.furthest;
  readSize_ = source.size;

  // Stays in force until Run returns, covering every name conversion of the entries.
  const Utf8ThreadLocale utf8;
  ArchiveHandle reader(archive_read_new());
  if (!reader) return kArchiverOutOfMemory;
  struct archive* a = reader.get();
  // Only the 7z format is enabled; any other archive fails to open.
  archive_read_support_format_7zip(a);
  archive_read_set_read_callback(a, &WindowSource::Read);
  archive_read_set_seek_callback(a, &WindowSource::Seek);
  archive_read_set_skip_callback(a, &WindowSource::Skip);
  archive_read_set_callback_data(a, &source);
  if (archive_read_open1(a) != ARCHIVE_OK) {
    Error(kArchiverDataError, "cannot open the archive: " + ReaderError(a));
    // Out of memory is told apart so the caller gets kArchiverOutOfMemory rather than a general
    // failure.
    return archive_errno(a) == ENOMEM ? kArchiverOutOfMemory : kArchiverFatal;
  }

  for (;;) {
    struct archive_entry* entry = nullptr;
    if (ArchiverStopRequested()) return Stopped();
    const int header = archive_read_next_header(a, &entry);
    if (header == ARCHIVE_EOF) return kArchiverOk;
    // ARCHIVE_WARN lets the entry through and is logged; anything lower ends the run, reported as
    // a password request when the archive has encrypted entries.
    if (header < ARCHIVE_WARN) {
      const bool encrypted = archive_read_has_encrypted_entries(a) > 0;
      Error(encrypted ? kArchiverPasswordRequested : kArchiverDataError, "bad entry: " + ReaderError(a));
      return archive_errno(a) == ENOMEM ? kArchiverOutOfMemory : kArchiverFatal;
    }
    // Counting starts at the first header, so reads of the 7z directory made while opening do not
    // count as progress.
    source.counting = true;
    if (header == ARCHIVE_WARN) WriteLog("Archive warning: %s.\n", ReaderError(a).c_str());
    const char* name = archive_entry_pathname_utf8(entry);
    const std::string path = name != nullptr ? name : "";
    if (Encrypted(entry)) {
      Error(kArchiverPasswordRequested, "encrypted entry " + path);
      return kArchiverFatal;
    }

    std::string why;
    ExtractedTree::Outcome outcome = ExtractedTree::Outcome::kSkipped;
    const char* hardlink = archive_entry_hardlink_utf8(entry);
    const auto type = archive_entry_filetype(entry);
    // A name that did not convert to UTF-8 comes back empty and is refused, which ends the run.
    if (path.empty()) {
      why = "the name cannot be read";
      outcome = ExtractedTree::Outcome::kRefused;
    } else if (hardlink != nullptr) {
      outcome = tree.AddHardLink(path, hardlink, why);
    } else if (type == AE_IFDIR) {
      outcome = tree.AddFolder(path, archive_entry_perm(entry), why);
    } else if (type == AE_IFLNK) {
      const char* target = archive_entry_symlink_utf8(entry);
      outcome = tree.AddLink(path, target != nullptr ? target : "", why);
    } else if (type == AE_IFREG) {
      // On a write failure the descriptor is closed here; otherwise it goes to FinishFile.
      int fd = -1;
      outcome = tree.CreateFile(path, fd, why);
      if (outcome == ExtractedTree::Outcome::kDone) {
        const int written = WriteData(a, fd, path);
        if (written != kArchiverOk) {
          ::close(fd);
          return written;
        }
        outcome = tree.FinishFile(fd, archive_entry_perm(entry), archive_entry_mtime_is_set(entry) != 0,
                                  archive_entry_mtime(entry), archive_entry_mtime_nsec(entry), why);
      }
    } else {
      // Devices, pipes and other types stay kSkipped and are only logged.
      why = "it is no file, folder or link";
    }

    switch (outcome) {
      case ExtractedTree::Outcome::kDone:
        break;
      case ExtractedTree::Outcome::kSkipped:
        WriteLog("Skipped archive entry %s, %s.\n", path.c_str(), why.c_str());
        break;
      case ExtractedTree::Outcome::kRefused:
        WriteLog("Refused archive entry %s, %s.\n", path.c_str(), why.c_str());
        Error(kArchiverDataError, "refused entry " + path + ": " + why);
        return kArchiverFatal;
      case ExtractedTree::Outcome::kFailed:
        WriteLog("Cannot extract %s: %s.\n", path.c_str(), why.c_str());
        Error(0, why);
        return kArchiverFatal;
    }
    // Called after every entry, so entries without data also move the percentage.
    Progress();
  }
}

// `written` is where the next block would follow on. libarchive can hand out a block at a later
// offset; lseek then jumps ahead and leaves the gap unwritten.
int ArchiveExtractor::WriteData(struct archive* a, int fd, const std::string& path) {
  std::int64_t written = 0;
  for (;;) {
    const void* block = nullptr;
    std::size_t size = 0;
    la_int64_t offset = 0;
    const int result = archive_read_data_block(a, &block, &size, &offset);
    // EOF here ends only the current entry's data.
    if (result == ARCHIVE_EOF) return kArchiverOk;
    // A warning here is a failed checksum: the file's bytes are wrong.
    if (result != ARCHIVE_OK) {
      Error(kArchiverDataError, "data error in " + path + ": " + ReaderError(a));
      return archive_errno(a) == ENOMEM ? kArchiverOutOfMemory : kArchiverFatal;
    }
    if (offset != written && ::lseek(fd, offset, SEEK_SET) < 0) {
      Error(0, "cannot write " + path + ": " + std::strerror(errno));
      return kArchiverFatal;
    }
    if (!platform::WriteAll(fd, static_cast<const char*>(block), size)) {
      Error(0, "cannot write " + path + ": " + std::strerror(errno));
      return kArchiverFatal;
    }
    written = offset + static_cast<std::int64_t>(size);
    Progress();
    // Checked after each block, so a large file can be stopped partway; the caller closes the
    // descriptor on that return.
    if (ArchiverStopRequested()) return Stopped();
  }
}

}  // namespace orvane
