#pragma once
// The checks an archive entry's names pass before anything of the entry is
// written: its own path must stay below the output folder, and so must the
// target of a symbolic link. Pure text checks; callable from any thread.
#include <string>
#include <vector>

namespace orvane {

// Splits an entry path into its names ("/" and "\" both separate; empty and
// "." names are dropped). False, with `parts` unspecified, when the path is
// empty or leaves the folder: absolute, a drive letter, or any ".." name.
bool SplitEntryPath(const std::string& path, std::vector<std::string>& parts);

// True when a link `linkFolderDepth` folders below the root, pointing at
// `target`, stays inside the tree. ".." may only lead the target (climbing
// the link's own real folders); after a name it could climb out of a linked
// folder, so it is refused there.
bool LinkTargetStaysInside(const std::string& target, int linkFolderDepth);

}  // namespace orvane
