#pragma once
// Extracts a 7z archive in the process, on libarchive's 7z reader: the archive
// is read straight from a byte window of a file (a package holds its payload
// at an offset), entry by entry, and each entry is checked and written by an
// ExtractedTree before the next one is decoded. Memory stays bounded by the
// decoder's dictionary and one read buffer, whatever the archive's size.
// Runs on the calling thread; the callbacks come on it too.
#include <cstdint>
#include <string>

#include "install/ArchiverMain.h"

namespace orvane {

class ExtractedTree;
}  // namespace orvane

struct archive;

namespace orvane {

// The archive's bytes within a file: `size` bytes from `offset` (-1: to the end).
struct ArchiveWindow {
  std::int64_t offset = 0;
  std::int64_t size = -1;
};

class ArchiveExtractor {
 public:
  ArchiveExtractor(void* context, ArchiverErrorCallback onError, ArchiverProgressCallback onProgress)
      : context_(context), onError_(onError), onProgress_(onProgress) {}

  // Extracts every entry into `tree`. Returns kArchiverOk, kArchiverFatal
  // (the archive cannot be read, an entry is damaged, encrypted or unsafe, a
  // write failed), kArchiverOutOfMemory, or kArchiverStopped on a stop request. Reports 260 and 261 as they happen
  // and the rising percentage (1..99 while reading; 100 is the caller's).
  int Run(const std::string& archivePath, const ArchiveWindow& window, ExtractedTree& tree);

  // The first failure, for the log ("" when none).
  const std::string& ErrorText() const { return errorText_; }

 private:
  // Streams the current entry's data into `fd`; kArchiverOk or the exit code of the failure.
  int WriteData(struct archive* a, int fd, const std::string& path);
  void Error(std::int32_t code, const std::string& text);
  // Ends the run on a stop request (RequestArchiverStop).
  int Stopped();
  void Progress();

  void* context_;
  ArchiverErrorCallback onError_;
  ArchiverProgressCallback onProgress_;
  int lastPercent_ = 0;
  const std::int64_t* readPosition_ = nullptr;  // the reader's place in the window
  std::int64_t readSize_ = 0;
  std::string errorText_;
};

}  // namespace orvane
