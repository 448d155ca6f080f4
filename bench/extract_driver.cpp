// Runs one extraction for the extraction benchmark (build/bench-extract), in a
// process of its own so that the benchmark reads its peak memory from wait4:
//
//   bench-extract-driver ours ARCHIVE FOLDER    the installer's path (C7ZOperator:
//                                               staging folder, checks, move into place)
//   bench-extract-driver direct ARCHIVE FOLDER  the same reader and checks writing
//                                               straight into FOLDER (no staging, no move)
//   bench-extract-driver copy ARCHIVE FOLDER    writes the archive to FOLDER/Lum7ZFile.7z,
//                                               as a copy to a temporary file would
//   bench-extract-driver idle                   does nothing: the program's idle size
//
// Exits 0 on success, 1 on failure.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "install/ArchiveExtractor.h"
#include "install/C7ZOperator.h"
#include "install/ExtractedTree.h"

namespace {

int Ours(const std::string& archive, const std::string& folder) {
  orvane::C7ZOperator unpacker;
  std::string error;
  if (unpacker.UnpackPackage(archive.c_str(), 0, -1, folder.c_str(), nullptr, error)) return 0;
  std::fprintf(stderr, "extraction failed: %s\n", error.c_str());
  return 1;
}

int Direct(const std::string& archive, const std::string& folder) {
  orvane::ExtractedTree tree;
  if (!tree.Open(folder)) return 1;
  orvane::ArchiveExtractor extractor(nullptr, nullptr, nullptr);
  if (extractor.Run(archive, orvane::ArchiveWindow{}, tree) == orvane::kArchiverOk) return 0;
  std::fprintf(stderr, "extraction failed: %s\n", extractor.ErrorText().c_str());
  return 1;
}

int Copy(const std::string& archive, const std::string& folder) {
  std::ifstream in(archive, std::ios::binary);
  std::ofstream out(folder + "/Lum7ZFile.7z", std::ios::binary);
  out << in.rdbuf();
  out.flush();
  return in && out ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "idle") == 0) return 0;
  if (argc != 4) {
    std::fprintf(stderr, "usage: bench-extract-driver ours|direct|copy ARCHIVE FOLDER | idle\n");
    return 2;
  }
  const std::string mode = argv[1];
  if (mode == "ours") return Ours(argv[2], argv[3]);
  if (mode == "direct") return Direct(argv[2], argv[3]);
  if (mode == "copy") return Copy(argv[2], argv[3]);
  return 2;
}
