#pragma once
// Removal of a folder's contents by descriptor, shared by the posix services.

namespace orvane::platform {

// Removes everything the open folder `folderFd` holds, walking by descriptor
// so that a folder swapped for a link while we work is never followed; takes
// ownership of the descriptor and closes it.
void RemoveEntriesAt(int folderFd);

}  // namespace orvane::platform
