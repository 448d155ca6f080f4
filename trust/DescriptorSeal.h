#pragma once
// The signed part of a download descriptor. A signed descriptor carries, beside
// what every reader knows, one element that older readers skip:
//
//   <signed serial="N" expires="YYYY-MM-DDTHH:MM:SSZ" sha256="64 hex digits"/>
//
// as a child of <download>, and a detached Ed25519 signature over the exact
// bytes of the descriptor file, in base64 on one line, in "<descriptor>.sig".
#include <cstdint>
#include <string>
#include <string_view>

namespace orvane::trust {

// A descriptor's signature file is at most this long (base64 of 64 bytes is 88).
inline constexpr std::size_t kMaxSignatureText = 4096;
// Descriptors larger than this are refused before they are parsed.
inline constexpr std::size_t kMaxDescriptorBytes = 16 * 1024 * 1024;

struct SealFields {
  std::int64_t serial = 0;    // the descriptor's version: never lower than one used before
  std::int64_t expires = 0;   // seconds since 1970 (UTC); refused from this moment on
  std::string sha256;         // the package's SHA-256, 64 lower-case hex digits
};

// The <signed .../> element for `fields` (one line, no indentation, no newline).
std::string SealElement(const SealFields& fields);
// "YYYY-MM-DDTHH:MM:SSZ" for seconds since 1970, and back (strict).
std::string FormatUtc(std::int64_t seconds);
bool ParseUtc(std::string_view text, std::int64_t& seconds);
// Reads the <signed> element of descriptor text; false with `reason` set when
// it is missing or malformed.
bool ReadSealFields(std::string_view descriptor, SealFields& fields, std::string& reason);

// What a check of a signed descriptor needs to know besides its bytes.
struct SealCheck {
  std::string publicPem;        // the maker's public key
  std::int64_t now = 0;         // seconds since 1970 (UTC)
  std::int64_t highestSerial = 0;  // highest serial used before (0: none)
};

// Checks, in this order: the signature text is base64 of 64 bytes, the
// signature is good for exactly `descriptor`, the <signed> element is there and
// well formed, it has not expired, and its serial is not below the highest one
// used. True with `fields` filled; false with a one-line `reason`.
bool CheckSignedDescriptor(std::string_view descriptor, std::string_view signatureText, const SealCheck& check,
                           SealFields& fields, std::string& reason);

}  // namespace orvane::trust
