/*
 * Holds the installer's trust state behind one mutex and applies it. Start-up sets the key and the
 * stamped signature. AcceptDescriptor and AcceptBuiltIn check descriptors and remember the signed
 * package digest, which PackageMatches and AcceptFinishedPackage then compare a downloaded file
 * against. Accepted serials are stored in a file, and HighestSerial passes the last one to the
 * seal check.
 */
#include "trust/TrustPolicy.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>

#include "core/FolderHelpers.h"
#include "core/Log.h"
#include "platform/KnownFolders.h"
#include "platform/PathUtil.h"
#include "trust/CompiledKey.h"
#include "trust/DescriptorSeal.h"
#include "trust/Encoding.h"

namespace orvane::trust {

void ReportRefusal(const std::string& what, const std::string& reason) {
  WriteLog("Trust : %s refused: %s.", what.c_str(), reason.c_str());
  std::fprintf(stderr, "orvane-setup: %s refused: %s.\n", what.c_str(), reason.c_str());
}

TrustPolicy& TrustPolicy::Instance() {
  // Built on first use; C++11 makes this static initialisation thread-safe.
  static TrustPolicy policy;
  return policy;
}

TrustPolicy::TrustPolicy() : publicPem_(CompiledPublicKey()) {}

void TrustPolicy::SetPublicKey(std::string publicPem) {
  std::lock_guard lock(mutex_);
  publicPem_ = std::move(publicPem);
}

void TrustPolicy::SetStampedSignature(std::string signatureText) {
  std::lock_guard lock(mutex_);
  stampedSignature_ = std::move(signatureText);
  stamped_ = true;
}

bool TrustPolicy::HasKey() const {
  std::lock_guard lock(mutex_);
  return !publicPem_.empty();
}

void TrustPolicy::Reset() {
  std::lock_guard lock(mutex_);
  publicPem_ = CompiledPublicKey();
  stampedSignature_.clear();
  stamped_ = false;
  packageSha256_.clear();
}

std::string TrustPolicy::SerialStorePath() {
  return platform::PathAppend(platform::AppDataFolder(), "lumtar-setup/descriptor-serial");
}

std::int64_t TrustPolicy::HighestSerial() const {
  std::ifstream in(SerialStorePath());
  long long serial = 0;
  // A missing or unreadable file, or a negative number, counts as 0.
  if (!(in >> serial) || serial < 0) return 0;
  return serial;
}

// Written to a temporary file beside it, then renamed: a crash leaves the old value.
void TrustPolicy::RecordSerial(std::int64_t serial) const {
  // Only ever raises the stored serial; an equal or lower value leaves the file alone.
  if (serial <= HighestSerial()) return;
  const std::string path = SerialStorePath();
  CreateParentFolders(path);
  const std::string temporary = path + ".new";
  const int file = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (file < 0) {
    WriteLog("Trust : cannot write %s.", temporary.c_str());
    return;
  }
  const std::string text = std::to_string(serial) + "\n";
  // The fsync comes before the rename so the renamed file holds the full text. On any failure the
  // temporary file is removed and the old value stays.
  const bool written = ::write(file, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(file) == 0;
  ::close(file);
  if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
    ::unlink(temporary.c_str());
    WriteLog("Trust : cannot write %s.", path.c_str());
  }
}

bool TrustPolicy::AcceptDescriptor(std::string_view descriptor, std::string_view signatureText, std::string& reason) {
  std::lock_guard lock(mutex_);
  // Without a key every descriptor is accepted and no package digest is remembered.
  if (publicPem_.empty()) return true;
  SealCheck check;
  check.publicPem = publicPem_;
  check.now = static_cast<std::int64_t>(std::time(nullptr));
  check.highestSerial = HighestSerial();
  SealFields fields;
  if (!CheckSignedDescriptor(descriptor, signatureText, check, fields, reason)) return false;
  // Reached only after a good signature, so a refused descriptor never raises the stored serial or
  // changes the package digest.
  RecordSerial(fields.serial);
  packageSha256_ = fields.sha256;
  WriteLog("Trust : descriptor serial %lld, expires %s, signature good.", static_cast<long long>(fields.serial),
           FormatUtc(fields.expires).c_str());
  return true;
}

bool TrustPolicy::AcceptBuiltIn(std::string_view descriptor, std::string& reason) {
  std::string signature;
  {
    std::lock_guard lock(mutex_);
    // The compiled-in descriptor, or any descriptor when no key is set, passes unchecked.
    if (publicPem_.empty() || !stamped_) return true;
    signature = stampedSignature_;
  }
  // Called after the lock is released, because AcceptDescriptor takes the same non-recursive
  // mutex.
  return AcceptDescriptor(descriptor, signature, reason);
}

bool TrustPolicy::PackageMatches(const std::string& path, std::string& reason) const {
  std::string expected;
  {
    std::lock_guard lock(mutex_);
    // The expected digest is copied under the lock, and the file is then hashed without holding
    // it.
    if (publicPem_.empty() || packageSha256_.empty()) return true;
    expected = packageSha256_;
  }
  std::string actual;
  if (!Sha256OfFile(path, actual)) {
    reason = "the package cannot be read";
    return false;
  }
  if (actual != expected) {
    reason = "its SHA-256 " + actual + " is not the signed " + expected;
    return false;
  }
  return true;
}

bool TrustPolicy::AcceptFinishedPackage(const std::string& packagePath) {
  std::string reason;
  if (PackageMatches(packagePath, reason)) return true;
  ReportRefusal("package", platform::PathFileName(packagePath) + ": " + reason);
  ::unlink(packagePath.c_str());
  return false;
}

}  // namespace orvane::trust
