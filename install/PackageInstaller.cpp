#include "install/PackageInstaller.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <mutex>
#include <new>
#include <vector>

#include "core/FolderHelpers.h"
#include "core/JFile.h"
#include "core/Log.h"
#include "core/Startup.h"
#include "install/C7ZOperator.h"
#include "install/InstallResult.h"
#include "install/PackageHeader.h"
#include "platform/FileWrite.h"
#include "platform/KnownFolders.h"
#include "platform/PathUtil.h"

namespace orvane {
namespace {

std::mutex g_installPathMutex;
std::string g_installPath;

void Notify(const InstallNotify& notify, std::int32_t kind, std::int32_t value) {
  if (notify) notify(kind, value, 0);
}

void Fail(const InstallNotify& notify, std::int32_t error, std::int32_t notifyValue) {
  SetInstallErrorCode(error);
  Notify(notify, kInstallNotifyFailed, notifyValue);
}

// Writes `name` in `folder` as a new file with `mode`: first under a fresh
// temporary name beside it (never an existing one), then renamed over `name`.
// Whatever stands at `name`, a link included, is replaced and never followed.
// `write` fills the new file's descriptor; false from it leaves nothing behind.
template <typename Writer>
bool WriteReplacing(const std::string& folder, const std::string& name, Writer write, mode_t mode) {
  const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd < 0) return false;
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = "." + name + ".new" + std::to_string(::getpid()) + "_" + std::to_string(attempt);
    fd = ::openat(folderFd, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) break;
  }
  bool ok = fd >= 0;
  if (ok) {
    ok = write(fd) && ::fchmod(fd, mode) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::renameat(folderFd, temporary.c_str(), folderFd, name.c_str()) == 0;
    if (!ok) ::unlinkat(folderFd, temporary.c_str(), 0);
  }
  ::close(folderFd);
  return ok;
}

// Copies `size` bytes at `offset` of the package to `fd` in bounded pieces
// (the header was checked: the block lies inside the package).
bool CopyBlock(JFile& package, std::int64_t offset, std::int64_t size, int fd) {
  std::vector<unsigned char> piece(static_cast<std::size_t>(std::min<std::int64_t>(size, 1 << 20)));
  if (package.Seek(offset, 0) != 0) return false;
  for (std::int64_t left = size; left > 0;) {
    const std::int64_t count = std::min<std::int64_t>(left, static_cast<std::int64_t>(piece.size()));
    if (package.Read(piece.data(), count) != count ||
        !platform::WriteAll(fd, piece.data(), static_cast<std::size_t>(count))) {
      return false;
    }
    left -= count;
  }
  return true;
}

// Writes uninstall.exe (the uninstaller block, copied from the package) and
// uninstall.exe.bin (the header).
void WriteUninstallFiles(JFile& package, const PackageHeader& header, const std::string& folder,
                         bool writeUninstaller) {
  if (writeUninstaller) {
    // As on Windows, the results of these two writes are not checked.
    WriteLog("Write uninstall file.\n");
    WriteReplacing(folder, "uninstall.exe", [&](int fd) {
      return CopyBlock(package, header.UninstallerOffset(), header.UninstallerSize(), fd);
    }, 0755);
    WriteLog("Write uninstall bin.\n");
    WriteReplacing(folder, "uninstall.exe.bin", [&](int fd) {
      return platform::WriteAll(fd, header.Bytes(), PackageHeader::kSize);
    }, 0644);
  }
  package.Close();
}

}  // namespace

std::string GetInstallPath() {
  std::lock_guard lock(g_installPathMutex);
  return g_installPath;
}

void SetInstallPath(const std::string& path) {
  std::lock_guard lock(g_installPathMutex);
  g_installPath = path;
}

int GetProgramPath(std::string& path, const std::string& folderName, bool create, bool prefer64Bit) {
  // Both Program Files folders of the Windows layout are one place here.
  (void)prefer64Bit;
  path = platform::PathAppend(platform::ProgramFilesFolder(), folderName);
  if (create) return CreateFolderPath(path);
  return platform::CharacterCount(path) <= kMaxInstallPathChars ? 1 : 0;
}

HRESULT InstallPackage(const char* packagePath, const InstallNotify& notify, const char* installFolder,
                       bool /*removeTempAfter: no temporary copy is made*/, bool writeUninstaller) {
  if (packagePath == nullptr) {
    SetInstallErrorCode(kInstallPointNull);
    return E_POINTER;
  }
  Notify(notify, kInstallNotifyStarted, 0);
  JFile package;
  if (!package.Open(packagePath, 0x201)) {
    Fail(notify, package.LastError(), kInstallSetupFileError);
    WriteLog("Open file error %d.\n", package.LastError());
    return E_FAIL;
  }
  const std::int64_t length = package.Length();
  unsigned char pointer[4] = {};
  std::int64_t offset = -1;
  if (package.Seek(PackageHeader::kPointerOffset, 0) == 0 && package.Read(pointer, 4) == 4) {
    offset = PackageHeader::ReadInt32(pointer);
  }
  // A negative offset (or a file too short to hold one) is as wrong as one beyond the end.
  if (offset < 0 || offset > length - static_cast<std::int64_t>(PackageHeader::kSize)) {
    package.Close();
    Fail(notify, kInstallOffsetError, kInstallSetupFileError);
    WriteLog("Offset error %d  Offset - %d  file length- %d.\n", kInstallOffsetError, static_cast<int>(offset),
             static_cast<int>(length));
    return E_FAIL;
  }
  PackageHeader header;
  package.Seek(offset, 0);
  package.Read(header.Bytes(), PackageHeader::kSize);

  std::string folder;
  if (installFolder != nullptr) {
    folder = installFolder;
    CreateFolderPath(folder);
    SetInstallPath(folder);
    WriteLog("StrCpyW lpszProgram. \n");
  } else {
    GetProgramPath(folder, header.KeyName(), true, header.X64Flag() != 0);
    SetInstallPath(folder);
    WriteLog("GetProgramPath lpszProgram. \n");
  }
  WriteLog("lpszProgram path :%s \n", folder.c_str());
  if (platform::CharacterCount(folder) > kMaxInstallPathChars || !platform::PathIsFolder(folder)) {
    package.Close();
    Fail(notify, kInstallDirWriteError, kInstallDirWriteError);
    return E_FAIL;
  }

  const std::int64_t payloadOffset = header.PayloadOffset();
  const std::int64_t payloadSize = header.PayloadSize();
  // Both blocks, the uninstaller too, must lie inside the package before anything is read or written.
  if (!header.BlocksLieWithin(length)) {
    package.Close();
    Fail(notify, kInstallReadFileError, kInstallSetupFileError);
    WriteLog("Header error: payload (%d, %d) or uninstaller (%d, %d) outside the package of %" PRId64 " bytes.\n",
             static_cast<int>(payloadOffset), static_cast<int>(payloadSize), header.UninstallerOffset(),
             header.UninstallerSize(), length);
    return E_FAIL;
  }
  // The payload is read in place from the package by the extractor (no copy
  // in memory or in a temporary file): the buffer address is logged as 0.
  WriteLog("Buffer Info: Start(%d), size(%d), pBuffer(%08X).\n", static_cast<int>(payloadOffset),
           static_cast<int>(payloadSize), 0u);

  C7ZOperator unpacker;
  unpacker.SetNotify(notify);
  WriteLog("Begin unpack file.\n");
  std::string errorText;
  if (!unpacker.UnpackPackage(packagePath, payloadOffset, payloadSize, folder.c_str(), nullptr, errorText)) {
    WriteLog("Failed unpack file.\n");
    WriteLog("Install path %s.\n", folder.c_str());
    WriteLog("UnZip error :%s.\n", errorText.c_str());
    package.Close();
    Fail(notify, kInstallUnzipFileError, kInstallSetupFileError);
    return E_FAIL;
  }
  WriteLog("Finish unpack file.\n");
  WriteUninstallFiles(package, header, folder, writeUninstaller);
  Notify(notify, kInstallNotifyFinished, 0);
  return S_OK;
}

}  // namespace orvane
