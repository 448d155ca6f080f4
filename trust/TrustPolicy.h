#pragma once
// What this installer trusts: the maker's public key (compiled in, or from the
// stamped block) and, once a signed descriptor has been accepted, the SHA-256
// its package must have. Without a key every check passes and nothing changes.
// Set up on the main thread at start-up; the checks run on the download
// engine's descriptor thread and the install worker's thread.
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace orvane::trust {

class TrustPolicy {
 public:
  static TrustPolicy& Instance();

  // The public key (PEM) in force; empty: none. Start-up only.
  void SetPublicKey(std::string publicPem);
  // The signature file text of a stamped descriptor, which stands in for the
  // built-in one. Start-up only.
  void SetStampedSignature(std::string signatureText);
  bool HasKey() const;

  // A descriptor from a file or URL, with its signature file's text: true when
  // it may be used (always without a key). On success the package's SHA-256 is
  // remembered and the serial recorded as the highest used.
  bool AcceptDescriptor(std::string_view descriptor, std::string_view signatureText, std::string& reason);
  // The descriptor text the program carries: a stamped one is checked as a
  // file's would be; the compiled-in one is part of the program and accepted.
  bool AcceptBuiltIn(std::string_view descriptor, std::string& reason);
  // True when no accepted descriptor named a SHA-256, or the file has it.
  bool PackageMatches(const std::string& path, std::string& reason) const;
  // Whether a finished download's package may be installed: one that does not
  // match the signed SHA-256 is refused, its file removed, and the refusal
  // logged and printed (the caller then ends the download as failed).
  bool AcceptFinishedPackage(const std::string& packagePath);

  // Where the highest serial used is kept: $XDG_CONFIG_HOME/lumtar-setup/descriptor-serial.
  static std::string SerialStorePath();
  // Forgets everything (tests).
  void Reset();

 private:
  TrustPolicy();
  std::int64_t HighestSerial() const;
  void RecordSerial(std::int64_t serial) const;

  mutable std::mutex mutex_;
  std::string publicPem_;
  std::string stampedSignature_;
  bool stamped_ = false;
  std::string packageSha256_;
};

// Reports a refusal: one log line and one line on stderr.
void ReportRefusal(const std::string& what, const std::string& reason);

}  // namespace orvane::trust
