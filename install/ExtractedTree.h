#pragma once
// Writes an archive's entries below one folder, checking each entry before
// anything of it is written: nothing lands outside the folder, nothing is
// written through (or over) a symbolic link, links whose target leaves the
// folder are left out, hard links may only name files already written below
// it, and no set-user or set-group id bits are kept. Folders on an entry's
// path are made as needed. Used on the extracting thread only.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace orvane {

class ExtractedTree {
 public:
  enum class Outcome {
    kDone,     // written
    kSkipped,  // left out on purpose (a link leaving the folder, a device); reason in `why`
    kRefused,  // the entry is unsafe or clashes with what is there; reason in `why`
    kFailed,   // the file system refused a write; reason in `why`
  };

  ExtractedTree() = default;
  ~ExtractedTree();
  ExtractedTree(const ExtractedTree&) = delete;
  ExtractedTree& operator=(const ExtractedTree&) = delete;

  // Opens the folder everything goes below (it must exist and not be a link).
  bool Open(const std::string& folder);

  Outcome AddFolder(const std::string& path, mode_t mode, std::string& why);
  // Creates a new, empty regular file for `path` (what stood there before is
  // replaced, a folder refused); on kDone `fd` is open for writing and belongs
  // to the caller, who hands it to FinishFile.
  Outcome CreateFile(const std::string& path, int& fd, std::string& why);
  // Sets the mode (permission bits only) and, when `mtimeSet`, the time; closes `fd`.
  Outcome FinishFile(int fd, mode_t mode, bool mtimeSet, std::int64_t mtime, long mtimeNanoseconds,
                     std::string& why);
  Outcome AddLink(const std::string& path, const std::string& target, std::string& why);
  Outcome AddHardLink(const std::string& path, const std::string& target, std::string& why);

 private:
  // The folder holding the last name of `parts`, made where missing when
  // `create`; -1 with `outcome`/`why` set when refused or failed. The result
  // is the cached descriptor (owned here) or, when `owned` is set, a new one.
  int ParentOf(const std::vector<std::string>& parts, bool create, Outcome& outcome, std::string& why);
  int Walk(const std::vector<std::string>& parts, std::size_t count, bool create, Outcome& outcome,
           std::string& why);
  // Removes whatever non-folder stands at `name` in `folderFd`.
  Outcome ClearName(int folderFd, const std::string& name, const std::string& path, std::string& why);

  int rootFd_ = -1;
  std::string cachedParent_;  // names joined by "/" of the folder in cachedFd_
  int cachedFd_ = -1;
};

}  // namespace orvane
