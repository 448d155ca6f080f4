#pragma once
// The install record: the file uninstall.exe.list beside uninstall.exe, naming
// every file and folder the install wrote into the installation folder and
// whether the install made that folder itself. The uninstall removes exactly
// these (then the folders left empty), so whatever the person added stays.
// Runs on the install and uninstall workers' threads.
#include <string>
#include <vector>

namespace orvane {

inline constexpr const char* kInstallRecordName = "uninstall.exe.list";
inline constexpr const char* kUninstallerName = "uninstall.exe";
inline constexpr const char* kInstallMarkerName = "uninstall.exe.bin";

struct InstallRecord {
  std::string keyName;             // the product's key name
  bool madeFolder = false;         // the install created the installation folder
  std::vector<std::string> files;  // relative paths, folders before what they hold
  std::vector<std::string> folders;

  // Lists what `folder` holds now (the uninstaller, its marker and the record
  // itself aside: they are always the install's).
  static InstallRecord OfTree(const std::string& folder, const std::string& keyName, bool madeFolder);
  // Reads `folder`'s record; false when there is none or it is not one of ours.
  static bool Read(const std::string& folder, InstallRecord& record);
  // Writes the record into `folder` (a new file renamed into place).
  bool Write(const std::string& folder) const;
};

// What a removal left behind: the person's files, relative to the folder.
struct RemovalResult {
  std::vector<std::string> kept;
  bool ours = true;  // false when a file of the installation could not be removed
};

// Removes what `record` names below `folder`, then the folders it names once
// they are empty, then the uninstaller and the marker (in that order, last).
// Unless `keepRecord`, then the record and the folder itself when the record
// says the install made it and it is empty (RemoveInstallRecord). Links are
// removed, never followed.
RemovalResult RemoveRecordedInstall(const std::string& folder, const InstallRecord& record, bool keepRecord = false);
// The last step of a removal: the record, then the folder when the install
// made it and it is empty.
void RemoveInstallRecord(const std::string& folder, const InstallRecord& record);

// An installation without a record (made by an earlier version): removes
// everything below `folder` and the folder, the uninstaller and the marker last.
bool RemoveUnrecordedInstall(const std::string& folder);

// Every file and link below `folder` (relative paths), for the log.
std::vector<std::string> ListFiles(const std::string& folder);

// True for a relative path that stays below its folder: not empty, not
// absolute, no "." or ".." element, no control characters.
bool IsContainedRelativePath(const std::string& path);

}  // namespace orvane
