#pragma once
// Writes the download descriptor of a package: version 1, its size and file
// name, the mirror URLs, the MD5 of the whole file and of every 1 MiB chunk.
#include <string>
#include <vector>

namespace orvane::pack {

inline constexpr std::size_t kChunkSize = 1048576;

// MD5 digests as 32 upper-case hexadecimal digits: [0] the whole file, then one per chunk.
std::vector<std::string> PackageDigests(const std::string& content);
// `sealElement`, when not empty, goes in as the last child of <download>.
std::string DescriptorText(const std::string& fileName, const std::string& content,
                           const std::vector<std::string>& mirrors, const std::string& sealElement = "");

// How a descriptor is signed: the maker's private key (PEM), the serial and
// the lifetime in days.
struct DescriptorSigning {
  std::string privatePem;
  long long serial = 0;
  long long expiresDays = 30;
};

// Reads the package and writes the descriptor; with `signing`, a signed one
// (the <signed> element with the package's SHA-256, serial and expiry) and its
// signature beside it as "<descriptor>.sig": base64 of the 64-byte Ed25519
// signature of the descriptor file's exact bytes, on one line. False with
// `error` set on failure.
bool WriteDescriptor(const std::string& packagePath, const std::string& descriptorPath,
                     const std::vector<std::string>& mirrors, std::string& error,
                     const DescriptorSigning* signing = nullptr);

}  // namespace orvane::pack
