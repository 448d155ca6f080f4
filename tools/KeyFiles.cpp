/*
 * Creates an Ed25519 key pair as "<name>.key" and "<name>.pub" and reads text files back.
 * WriteKeyPair refuses to run if either file exists, gets both PEM texts from the trust layer,
 * then creates the private file before the public one. If the public file fails, the private one
 * is deleted again. CreateExclusive opens with exclusive creation and deletes a file it could not
 * fully write and sync. ReadTextFile reads a whole file as raw bytes.
 */
#include "tools/KeyFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "trust/Ed25519.h"

namespace orvane::pack {
namespace {

// Creates `path` (it must not exist) with `mode` and writes `text`; a failed
// write removes the file again.
bool CreateExclusive(const std::string& path, const std::string& text, mode_t mode, std::string& error) {
  // O_EXCL makes creation fail if the path exists, even if it appeared after the earlier existence
  // check. O_NOFOLLOW refuses a symbolic link as the final path component.
  const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
  if (file < 0) {
    error = "cannot create " + path + ": " + std::strerror(errno);
    return false;
  }
  // The umask may have taken bits away; it never adds any, so the key stays 0600.
  const bool ok = ::fchmod(file, mode) == 0 &&
                  ::write(file, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(file) == 0;
  ::close(file);
  if (!ok) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    ::unlink(path.c_str());
  }
  return ok;
}

}  // namespace

bool WriteKeyPair(const std::string& name, std::string& error) {
  const std::string privatePath = name + ".key";
  const std::string publicPath = name + ".pub";
  // The check up front gives a clear message before any key is generated. CreateExclusive still
  // guards each path on its own.
  if (::access(publicPath.c_str(), F_OK) == 0 || ::access(privatePath.c_str(), F_OK) == 0) {
    error = "will not replace an existing key: " + name + ".key or " + name + ".pub exists";
    return false;
  }
  std::string privatePem;
  std::string publicPem;
  if (!trust::GenerateKeyPair(privatePem, publicPem)) {
    error = "OpenSSL could not make an Ed25519 key pair";
    return false;
  }
  if (!CreateExclusive(privatePath, privatePem, 0600, error)) return false;
  if (!CreateExclusive(publicPath, publicPem, 0644, error)) {
    ::unlink(privatePath.c_str());
    return false;
  }
  return true;
}

bool ReadTextFile(const std::string& path, std::string& text, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path;
    return false;
  }
  // Binary mode keeps the bytes unchanged. Only badbit counts as a read error, since reaching the
  // end of the file is expected.
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    error = "cannot read " + path;
    return false;
  }
  return true;
}

}  // namespace orvane::pack
