// The extractor runs in the process on libarchive's 7z reader, linked in
// statically, so that an installer copied onto a desktop with no 7-Zip finds
// everything it needs in itself. Where it differs from the 7-Zip console core
// the installer once drove, and why:
//
// - Entries are checked as they stream, before anything of an entry is
//   written (ExtractedTree): names that leave the folder, names written
//   through a link and hard links to anything but a file already extracted
//   refuse the archive (261, then 262, exit 2); a symbolic link whose target
//   leaves the folder is left out with a log line; links that stay inside are
//   kept. No listing pass runs before the extraction.
// - The archive is extracted into a private staging folder inside the output
//   folder (so on its file system) and then moved into place: an archive
//   refused or damaged halfway leaves the output folder as it was, and a name
//   that is a folder on one side and a file on the other fails the move before
//   anything is moved. Into an empty output folder (the install worker empties
//   it first) the move is one rename per top-level entry. bench/extract
//   (300 MB in 10,000 files, a shared 2-core machine) showed no cost that
//   stands out of the noise: medians of three runs 9.4, 4.3 and 7.5 s staged
//   against 7.0, 6.2 and 7.1 s writing straight into the folder, so the
//   safety is kept. A run killed midway
//   leaves its hidden ".extract-*" folder behind; the next install empties the
//   folder first, and the uninstall removes it with the rest.
// - The payload is read in place from the package (a byte window of the file)
//   instead of being copied to "Lum7ZFile.7z" in a temporary folder first: the
//   copy cost a full write of the payload (0.2-0.3 s for 134 MB into the page
//   cache, more to disk) and, as the payload was held in memory to write it,
//   its size in memory; reading in place keeps the whole extraction at about
//   35 MB above the program's idle size (bench/extract).
// - Progress counts the archive's bytes read, not the decoded bytes: 7z keeps
//   its directory at the end, and the total of the entries is not known
//   before them without a listing pass. For a solid archive the two run alike.
// - libarchive's 7z reader has no AES: an encrypted entry reports 260 with or
//   without "-p" (the installer never passes one).
// - Exit codes are those of the console: 0, 2 (any error), 7 (bad arguments),
//   8 (out of memory); 255 is never given, since nothing stops a run.
#include "install/ArchiverMain.h"

#include <cstdlib>
#include <atomic>
#include <cstring>
#include <vector>

#include "core/Log.h"
#include "install/ArchiveExtractor.h"
#include "install/ExtractedTree.h"
#include "install/StagedTreeMove.h"
#include "install/TempTree.h"
#include "platform/DebugOutput.h"
#include "platform/PathUtil.h"

namespace orvane {
namespace {

struct Arguments {
  std::string archive;
  std::string outputFolder;
};

bool ParseArguments(int argc, const char* const* argv, Arguments& out) {
  if (argc < 4 || argc > 5 || argv == nullptr) return false;
  for (int i = 0; i < argc; ++i) {
    if (argv[i] == nullptr) return false;
  }
  if (std::strcmp(argv[1], "x") != 0 || std::strncmp(argv[3], "-o", 2) != 0) return false;
  if (argc == 5 && std::strncmp(argv[4], "-p", 2) != 0) return false;
  out.archive = argv[2];
  out.outputFolder = argv[3] + 2;
  return !out.archive.empty() && !out.outputFolder.empty();
}

// A fresh hidden folder inside `folder` ("" when none can be made).
std::string MakeStagingFolder(const std::string& folder) {
  std::string pattern = platform::PathAppend(folder, ".extract-XXXXXX");
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (::mkdtemp(name.data()) == nullptr) return "";
  return name.data();
}

int Extract(const Arguments& arguments, const ArchiveWindow& window, void* context, ArchiverErrorCallback onError,
            ArchiverProgressCallback onProgress) {
  const std::string staging = MakeStagingFolder(arguments.outputFolder);
  if (staging.empty()) {
    WriteLog("Cannot create the staging folder in %s.\n", arguments.outputFolder.c_str());
    return kArchiverFatal;
  }
  ArchiveExtractor extractor(context, onError, onProgress);
  int exitCode = kArchiverFatal;
  {
    ExtractedTree tree;
    exitCode = tree.Open(staging) ? extractor.Run(arguments.archive, window, tree) : kArchiverFatal;
  }
  if (exitCode != kArchiverOk) {
    WriteLog("Extraction stopped: %s.\n", extractor.ErrorText().c_str());
    platform::OutputDebugText("Extraction stopped: " + extractor.ErrorText() + "\n");
  }
  if (exitCode == kArchiverOk) {
    const TreeMoveResult moved = MoveTreeInto(staging, arguments.outputFolder, TreeOrigin::kCheckedWhenWritten);
    for (const auto& dropped : moved.dropped) WriteLog("Skipped archive entry %s.\n", dropped.c_str());
    if (!moved.ok) {
      WriteLog("Cannot place the extracted files: %s.\n", moved.error.c_str());
      exitCode = kArchiverFatal;
    }
  }
  RemoveTempTree(staging);
  return exitCode;
}

}  // namespace

namespace {
std::atomic<bool> g_stopRequested{false};
}  // namespace

void RequestArchiverStop(bool stop) { g_stopRequested.store(stop); }

bool ArchiverStopRequested() { return g_stopRequested.load(); }

int RunArchiverMain(int argc, const char* const* argv, void* context, ArchiverErrorCallback onError,
                    ArchiverProgressCallback onProgress) {
  return RunArchiverMain(argc, argv, ArchiveWindow{}, context, onError, onProgress);
}

int RunArchiverMain(int argc, const char* const* argv, const ArchiveWindow& window, void* context,
                    ArchiverErrorCallback onError, ArchiverProgressCallback onProgress) {
  Arguments arguments;
  if (!ParseArguments(argc, argv, arguments)) return kArchiverCommandLineError;
  const int exitCode = Extract(arguments, window, context, onError, onProgress);
  if (exitCode == kArchiverOk) {
    if (onProgress != nullptr) onProgress(context, 100, 0);
  } else if (onError != nullptr) {
    onError(context, kArchiverArchivesWithErrors);
  }
  return exitCode;
}

}  // namespace orvane
