#pragma once
// Helpers shared by the fuzz targets: a throw-away home for everything a
// parser under test may look at or log to, and a way to hand the input to
// parsers that read a file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <stdlib.h>

namespace orvane::fuzz {

// Makes a private folder, points HOME, XDG_CONFIG_HOME and ORVANE_SYSROOT into
// it and returns its path. Called once, from LLVMFuzzerInitialize.
inline std::string MakeFuzzHome() {
  char folder[] = "/tmp/orvane-fuzz-XXXXXX";
  if (::mkdtemp(folder) == nullptr) std::abort();
  const std::string home(folder);
  ::setenv("HOME", folder, 1);
  ::setenv("ORVANE_SYSROOT", folder, 1);
  ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
  ::unsetenv("XDG_DOCUMENTS_DIR");
  ::unsetenv("XDG_DESKTOP_DIR");
  ::unsetenv("SUDO_UID");
  ::unsetenv("PKEXEC_UID");
  return home;
}

// Replaces the file at `path` with the input bytes.
inline void WriteInput(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
  if (std::fclose(file) != 0) std::abort();
}

// Stops the run with a message when a property of a parsed result does not hold.
inline void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "property violated: %s\n", what);
  std::abort();
}

}  // namespace orvane::fuzz
