/*
 * Makes a stamped copy of an ELF installer. It takes the program bytes up to the end of the ELF
 * file, which drops any block stamped earlier. It then builds a record block from the options and
 * files given: a public key, a descriptor with its optional ".sig", a descriptor URL and profile
 * texts. The serialized block is appended, and the result is written as an executable. Option
 * parsing only fills StampOptions; WriteStampedInstaller reads and builds everything before it
 * writes, so a bad input leaves the output path untouched.
 */
#include "tools/StampWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tools/KeyFiles.h"
#include "trust/Ed25519.h"
#include "trust/StampedBlock.h"

namespace orvane::pack {
namespace {

// Profile texts the stamp command accepts as "--NAME VALUE". Each is stored under NAME without the
// dashes.
const char* const kProfileFields[] = {"key-name", "display-name", "full-name", "version", "publisher"};

// The program part of the installer: its bytes up to the end of the ELF file
// (a block stamped earlier is left out).
bool ReadProgram(const std::string& path, std::string& program, std::string& error) {
  const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) {
    error = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  // A zero end means the file is not a 64-bit ELF program. An end beyond the file's size is
  // refused as well.
  const std::uint64_t end = trust::ElfProgramEnd(file);
  struct stat info {};
  bool ok = end != 0 && ::fstat(file, &info) == 0 && end <= static_cast<std::uint64_t>(info.st_size);
  if (!ok) {
    error = path + " is not a 64-bit ELF program";
  } else {
    program.assign(end, '\0');
    for (std::size_t at = 0; ok && at < program.size();) {
      // Keeps reading until the buffer is full. A zero return (end of file reached early) or an
      // error ends the loop as a failure.
      const ssize_t got = ::pread(file, program.data() + at, program.size() - at, static_cast<off_t>(at));
      ok = got > 0;
      if (ok) at += static_cast<std::size_t>(got);
    }
    if (!ok) error = "cannot read " + path;
  }
  ::close(file);
  return ok;
}

bool BuildBlock(const StampOptions& options, trust::StampedBlock& block, std::string& error) {
  std::string text;
  if (!options.publicKey.empty()) {
    if (!ReadTextFile(options.publicKey, text, error)) return false;
    // The key must parse as an Ed25519 public key, so a private key file or another key type is
    // refused here instead of being stamped.
    if (!trust::IsPublicKey(text)) {
      error = options.publicKey + " is not an Ed25519 public key (PEM)";
      return false;
    }
    block.records[trust::kStampPublicKey] = text;
  }
  if (!options.descriptor.empty()) {
    if (!ReadTextFile(options.descriptor, text, error)) return false;
    block.records[trust::kStampDescriptor] = text;
    // The signature file is optional: it is carried only when one exists beside the descriptor.
    const std::string signaturePath = options.descriptor + ".sig";
    if (::access(signaturePath.c_str(), F_OK) == 0) {
      if (!ReadTextFile(signaturePath, text, error)) return false;
      block.records[trust::kStampDescriptorSig] = text;
    }
  }
  if (!options.descriptorUrl.empty()) block.records[trust::kStampDescriptorUrl] = options.descriptorUrl;
  for (const auto& [field, value] : options.profile) {
    // Profile records are keyed by the stamp prefix plus the field name. Only fields given on the
    // command line appear.
    block.records[std::string(trust::kStampProfilePrefix) + field] = value;
  }
  return true;
}

bool WriteExecutable(const std::string& path, const std::string& bytes, std::string& error) {
  const std::string temporary = path + ".tmp";
  ::unlink(temporary.c_str());
  // O_EXCL together with O_NOFOLLOW makes the open fail on anything already at the temporary path,
  // including a symbolic link, instead of writing through it.
  const int file = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0755);
  if (file < 0) {
    error = "cannot create " + temporary + ": " + std::strerror(errno);
    return false;
  }
  // fchmod sets 0755 regardless of the umask, which may have cleared bits from the mode given to
  // open.
  bool ok = ::fchmod(file, 0755) == 0;
  for (std::size_t at = 0; ok && at < bytes.size();) {
    const ssize_t put = ::write(file, bytes.data() + at, bytes.size() - at);
    ok = put > 0;
    if (ok) at += static_cast<std::size_t>(put);
  }
  // The data is synced before the rename, so the final name only ever refers to complete content.
  ok = ok && ::fsync(file) == 0;
  ::close(file);
  if (!ok || ::rename(temporary.c_str(), path.c_str()) != 0) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace

bool ParseStampOptions(const std::vector<std::string>& args, StampOptions& options, std::string& error) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Every stamp option takes a value. This check comes before the name is looked up, so a lone
    // unknown option in last place is reported as missing its value.
    if (i + 1 >= args.size()) {
      error = "option " + arg + " needs a value";
      return false;
    }
    const std::string& value = args[++i];
    bool profileField = false;
    for (const char* field : kProfileFields) {
      if (arg == std::string("--") + field) {
        options.profile[field] = value;
        profileField = true;
      }
    }
    if (profileField) continue;
    if (arg == "--installer") {
      options.installer = value;
    } else if (arg == "--out") {
      options.output = value;
    } else if (arg == "--descriptor") {
      options.descriptor = value;
    } else if (arg == "--descriptor-url") {
      options.descriptorUrl = value;
    } else if (arg == "--public-key") {
      options.publicKey = value;
    } else {
      error = "unknown option " + arg;
      return false;
    }
  }
  if (options.installer.empty() || options.output.empty()) {
    error = "stamp needs --installer and --out";
    return false;
  }
  if (!options.descriptor.empty() && !options.descriptorUrl.empty()) {
    error = "stamp takes --descriptor or --descriptor-url, not both";
    return false;
  }
  if (!options.descriptorUrl.empty() && options.descriptorUrl.rfind("http://", 0) != 0 &&
      options.descriptorUrl.rfind("https://", 0) != 0) {
    error = "--descriptor-url must be an http or https URL";
    return false;
  }
  return true;
}

bool WriteStampedInstaller(const StampOptions& options, std::string& error) {
  std::string program;
  trust::StampedBlock block;
  if (!ReadProgram(options.installer, program, error) || !BuildBlock(options, block, error)) return false;
  // The program bytes never include an earlier block, so restamping replaces that block instead of
  // stacking a second one.
  return WriteExecutable(options.output, program + trust::SerializeStamp(block), error);
}

}  // namespace orvane::pack
