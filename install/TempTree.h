#pragma once
// Folder paths and temporary folder trees of the extraction (the private
// folders themselves come from platform/TempFolder.h).
#include <string>

namespace orvane {

// Creates every folder of a "/"-separated path (an existing folder counts as
// made). Refuses paths of more than 259 characters. Returns whether the last
// folder of the path exists as a folder afterwards.
bool CreateFolderPathA(const std::string& path);
// Deletes a temporary folder tree; links are removed, never followed. False
// when the folder cannot be listed.
bool RemoveTempTree(const std::string& folder);

}  // namespace orvane
