/*
 * Builds a package file by laying down four parts one after another: a lead-in block, a fixed-size
 * header of product texts and offsets, the payload folder compressed into a 7z archive, and the
 * uninstaller's bytes. The lead-in holds a text marker and, at a fixed offset, the header's
 * position. All inputs are checked and the archive is made and read in a private temporary folder
 * before any output exists. The file is then written under a ".part" name and renamed into place,
 * so a failed run leaves no half-written package under the final name.
 */
#include "tools/PackageWriter.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <vector>

#include "install/ArchiverMain.h"
#include "platform/ChildProcess.h"
#include "install/PackageHeader.h"
#include "install/TempTree.h"
#include "platform/TempFolder.h"
#include "platform/PathUtil.h"

namespace orvane::pack {
namespace {

// Reads the whole file as bytes. It is false when the file cannot be opened or a read error
// occurs; an empty file gives an empty `content` and true.
bool ReadFile(const std::string& path, std::string& content) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  content.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return !file.bad();
}

// `size` counts the field's terminating NUL, so the text must be shorter than it. With a size of
// 32, at most 31 bytes fit, and a 32-byte text is refused with "longer than 31 bytes".
bool FitsField(const std::string& text, std::size_t size, const char* option, std::string& error) {
  if (text.size() < size) return true;
  error = std::string(option) + " is longer than " + std::to_string(size - 1) + " bytes: " + text;
  return false;
}

bool FillHeader(const PackOptions& options, PackageHeader& header, std::string& error) {
  // Every length is checked before any setter runs, so a refused option leaves the header
  // untouched.
  if (!FitsField(options.keyName, PackageHeader::kKeyNameSize, "--key-name", error) ||
      !FitsField(options.displayName, PackageHeader::kDisplayNameSize, "--display-name", error) ||
      !FitsField(options.fullName, PackageHeader::kFullNameSize, "--full-name", error) ||
      !FitsField(options.version, PackageHeader::kVersionSize, "--version", error) ||
      !FitsField(options.date, PackageHeader::kDateSize, "--date", error) ||
      !FitsField(options.web, PackageHeader::kWebSize, "--web", error) ||
      !FitsField(options.publisher, PackageHeader::kPublisherSize, "--publisher", error)) {
    return false;
  }
  header.SetKeyName(options.keyName);
  header.SetDisplayName(options.displayName);
  header.SetFullName(options.fullName);
  header.SetVersion(options.version);
  header.SetDateText(options.date);
  header.SetWebAddress(options.web);
  header.SetPublisher(options.publisher);
  header.SetX64Flag(options.x64 ? 1 : 0);
  return true;
}

// Packs the folder's content (relative names, links kept as links) into `archive`.
bool PackPayload(const std::string& folder, const std::string& archive, std::string& error) {
  const std::string program = ArchiverProgram();
  if (program.empty()) {
    error = "7z not found (install p7zip-full or set ORVANE_7Z)";
    return false;
  }
  platform::ChildProcess child;
  platform::ChildOptions childOptions;
  childOptions.workingFolder = folder;
  childOptions.captureOutput = true;
  std::string output;
  // "." together with the payload folder as the working folder gives relative names in the
  // archive. -snl stores symbolic links as links, -mx=5 sets the compression level and -bd turns
  // off the progress indicator.
  if (!child.Start({program, "a", "-t7z", "-mx=5", "-snl", "-bd", archive, "."}, childOptions)) {
    error = "cannot run " + program;
    return false;
  }
  // The output is collected only to be shown in the error message when 7z exits with a non-zero
  // code.
  child.ReadOutput([&](const char* data, std::size_t size) { output.append(data, size); });
  const int exitCode = child.Wait();
  if (exitCode != 0) {
    error = "7z failed with exit code " + std::to_string(exitCode) + ":\n" + output;
    return false;
  }
  return true;
}

}  // namespace

bool WritePackage(const PackOptions& options, std::string& error) {
  if (!platform::PathIsFolder(options.payloadFolder)) {
    error = "payload folder not found: " + options.payloadFolder;
    return false;
  }
  std::string uninstaller;
  // A folder is refused explicitly before reading it as a file.
  if (platform::PathIsFolder(options.uninstaller) || !ReadFile(options.uninstaller, uninstaller)) {
    error = "cannot read the uninstaller: " + options.uninstaller;
    return false;
  }
  PackageHeader header;
  if (!FillHeader(options, header, error)) return false;

  const std::string temp = platform::MakePrivateTempFolder();
  if (temp.empty()) {
    error = "cannot create a temporary folder";
    return false;
  }
  const std::string archive = temp + "payload.7z";
  std::string payload;
  // ReadFile is skipped when packing fails. In either case the temporary folder is removed on the
  // next line, before the result is looked at.
  const bool packed = PackPayload(options.payloadFolder, archive, error) && ReadFile(archive, payload);
  RemoveTempTree(temp);
  if (!packed) {
    // An empty error here means 7z succeeded but its archive could not be read back.
    if (error.empty()) error = "cannot read the packed payload";
    return false;
  }

  // Offsets and sizes are stored as 32-bit signed integers, so the whole file must stay under 2^31
  // bytes.
  const std::size_t total = kHeaderOffset + PackageHeader::kSize + payload.size() + uninstaller.size();
  if (total > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    error = "the package would be 2 GiB or more";
    return false;
  }
  const auto payloadOffset = static_cast<std::int32_t>(kHeaderOffset + PackageHeader::kSize);
  header.SetPayload(payloadOffset, static_cast<std::int32_t>(payload.size()));
  // The uninstaller starts right after the payload: at payloadOffset + payload size.
  header.SetUninstaller(static_cast<std::int32_t>(payloadOffset + payload.size()),
                        static_cast<std::int32_t>(uninstaller.size()));

  // The lead-in is zero-filled to kHeaderOffset bytes, starts with the 22-byte marker and holds,
  // at kPointerOffset, the header's own offset.
  std::string leadIn(kHeaderOffset, '\0');
  std::memcpy(leadIn.data(), "LUMTAR ORVANE PACKAGE\n", 22);
  PackageHeader::WriteInt32(reinterpret_cast<unsigned char*>(leadIn.data()) + PackageHeader::kPointerOffset,
                            kHeaderOffset);

  // Writing goes to a ".part" file first, truncating any left from an earlier run.
  const std::string part = options.output + ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out.write(leadIn.data(), static_cast<std::streamsize>(leadIn.size()));
    out.write(reinterpret_cast<const char*>(header.Bytes()), PackageHeader::kSize);
    out.write(payload.data(), static_cast<std::streamsize>(payload.size()));
    out.write(uninstaller.data(), static_cast<std::streamsize>(uninstaller.size()));
    out.flush();
    // The stream is checked once, after flush, which covers a failure in any of the writes.
    if (!out) {
      ::unlink(part.c_str());
      error = "cannot write " + options.output;
      return false;
    }
  }
  // The rename replaces any existing package at the output path in one step. On failure the part
  // file is removed.
  if (std::rename(part.c_str(), options.output.c_str()) != 0) {
    ::unlink(part.c_str());
    error = "cannot write " + options.output;
    return false;
  }
  return true;
}

}  // namespace orvane::pack
