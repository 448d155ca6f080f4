#pragma once
// Digests and text encodings used by the trust checks: SHA-256 as lower-case
// hex, base64 (standard alphabet, with padding) for signatures and keys.
#include <string>
#include <string_view>

namespace orvane::trust {

// SHA-256 of `data` as 64 lower-case hex digits ("" when OpenSSL fails).
std::string Sha256Hex(std::string_view data);
// SHA-256 of the file at `path`, read in pieces; false when it cannot be read.
bool Sha256OfFile(const std::string& path, std::string& hex);
// The 32 raw bytes of the SHA-256 of `data` ("" when OpenSSL fails).
std::string Sha256Raw(std::string_view data);

std::string Base64Encode(std::string_view data);
// Strict decoding: the standard alphabet with '=' padding, surrounding
// whitespace allowed, nothing else. False for anything malformed.
bool Base64Decode(std::string_view text, std::string& out);

}  // namespace orvane::trust
