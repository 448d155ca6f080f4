#pragma once
// Moves an extracted tree from a private staging folder into the installation
// folder without ever following a link: existing files are replaced, a link
// whose target leaves the tree is dropped, and a link standing where a folder
// must go is replaced by the folder. A name that is a folder on one side and a
// file (or link) on the other fails the move before anything is moved: what
// the installation folder holds there is kept.
#include <string>
#include <vector>

namespace orvane {

struct TreeMoveResult {
  bool ok = true;
  std::string error;                  // the first failure
  std::vector<std::string> dropped;   // links left out, as paths below the tree
};

// Who made the staged tree. kCheckedWhenWritten: an ExtractedTree, whose
// checks every entry passed, so a folder whose name is free in the
// destination moves whole, with one rename. kUnchecked: anything else; every
// entry is checked on its way.
enum class TreeOrigin { kUnchecked, kCheckedWhenWritten };

TreeMoveResult MoveTreeInto(const std::string& stagingFolder, const std::string& destinationFolder,
                            TreeOrigin origin = TreeOrigin::kUnchecked);

}  // namespace orvane
