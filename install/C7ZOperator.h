#pragma once
// Unpacks a package's 7z payload into a folder through the extractor
// (RunArchiverMain), reading it in place from the package file. Used on the
// install worker's thread; its callbacks come on that thread too.
#include <atomic>
#include <cstdint>
#include <string>

#include "install/InstallNotify.h"

namespace orvane {

class I7zFileInfoCallback {
 public:
  virtual ~I7zFileInfoCallback() = default;
  // A 64-bit progress count split in halves: the completed percentage.
  virtual void OnProgress(std::uint32_t low, std::uint32_t high) = 0;
  // 260 password requested, 261 data error, 262 the run ended with errors.
  virtual void OnError(std::int32_t code) = 0;
};

class C7ZOperator : public I7zFileInfoCallback {
 public:
  C7ZOperator() = default;

  void SetNotify(const InstallNotify& notify) { notify_ = notify; }
  // Extracts the `size` bytes at `offset` of `packagePath` (a 7z archive) into
  // `outputFolder`. Returns false (with `errorText` set) when the package is
  // missing, or when the extraction failed so that the folder does not hold
  // the archive's content (it then holds what it held before).
  bool UnpackPackage(const char* packagePath, std::int64_t offset, std::int64_t size, const char* outputFolder,
                     const char* password, std::string& errorText);

  void OnProgress(std::uint32_t low, std::uint32_t high) override;
  void OnError(std::int32_t code) override;

  std::int32_t LastError() const { return lastError_.load(); }

 private:
  std::atomic<std::int32_t> lastError_{0};
  InstallNotify notify_;
};

}  // namespace orvane
