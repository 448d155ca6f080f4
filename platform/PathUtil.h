#pragma once
// Path text helpers. Paths use "/" as separator.
#include <string>
#include <vector>

namespace orvane::platform {

// Joins two path texts with exactly one "/" between them; an empty tail adds nothing.
std::string PathAppend(const std::string& base, const std::string& tail);
// Removes the last element (and its separator); "/a/b" -> "/a", "/a" -> "/", "a" -> "".
std::string PathRemoveFileSpec(const std::string& path);
// The last element of a path.
std::string PathFileName(const std::string& path);
// True when something (file, folder, link target) exists at the path.
bool PathFileExists(const std::string& path);
// True when the path names a folder.
bool PathIsFolder(const std::string& path);
// An absolute path with its "." and ".." elements and doubled or trailing "/"
// taken out, by its text alone ("/a/./b/../c" -> "/a/c"); "" for a relative path.
std::string NormalizedPath(const std::string& path);
// The names a folder holds (without "." and ".."), sorted; empty when it cannot be listed.
std::vector<std::string> FolderEntryNames(const std::string& folder);
// Removes the folder and everything in it without ever following a link: a
// link standing where the folder should be is removed itself, its target kept.
// False when nothing is there or the folder cannot be opened.
bool RemoveTreeNoFollow(const std::string& folder);
// Number of characters (not bytes) of a UTF-8 text.
std::size_t CharacterCount(const std::string& text);

}  // namespace orvane::platform
