#pragma once
// The extractor's entry routine, in the process: for the argument vector
// {program, "x", archive, "-o<folder>"[, "-p<password>"]} it extracts the 7z
// archive into the folder (ArchiveExtractor, on libarchive) and reports
// through the two callbacks. See ArchiverMain.cpp for how it stages and where
// it differs from the 7-Zip console it stands for.
#include <cstdint>
#include <string>

namespace orvane {

struct ArchiveWindow;

// Called on the calling thread of RunArchiverMain.
using ArchiverErrorCallback = void (*)(void* context, std::int32_t code);
using ArchiverProgressCallback = void (*)(void* context, std::uint32_t low, std::uint32_t high);

// Extractor error events.
inline constexpr std::int32_t kArchiverPasswordRequested = 260;
inline constexpr std::int32_t kArchiverDataError = 261;
inline constexpr std::int32_t kArchiverArchivesWithErrors = 262;

// Exit codes, as the 7-Zip console gives them.
inline constexpr int kArchiverOk = 0;
inline constexpr int kArchiverFatal = 2;
inline constexpr int kArchiverCommandLineError = 7;
inline constexpr int kArchiverOutOfMemory = 8;
inline constexpr int kArchiverStopped = 255;

int RunArchiverMain(int argc, const char* const* argv, void* context, ArchiverErrorCallback onError,
                    ArchiverProgressCallback onProgress);
// The same for an archive that is a byte window of the file argv[2] names
// (a package's payload, read in place).
int RunArchiverMain(int argc, const char* const* argv, const ArchiveWindow& window, void* context,
                    ArchiverErrorCallback onError, ArchiverProgressCallback onProgress);

// Asks a running extraction to stop (any thread): it ends before its next
// entry or data block with kArchiverStopped, and nothing of it is placed in
// the output folder. The request stands until it is withdrawn with false.
void RequestArchiverStop(bool stop);
bool ArchiverStopRequested();

// The 7z program that writes payloads (the package builder's, never the
// installer's): $ORVANE_7Z when set, else "7z" from PATH ("" when not found).
std::string ArchiverProgram();

}  // namespace orvane
