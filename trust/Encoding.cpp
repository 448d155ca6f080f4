/*
 * Computes SHA-256 digests through OpenSSL and converts bytes to and from base64 text. Sha256Raw
 * does the hashing and Sha256Hex hex-formats its result. Sha256OfFile instead feeds a file through
 * an EVP digest context in 64 KiB reads, so the whole file is never held in memory. The base64
 * pair is independent of the digests, and the decoder checks all of its input before it writes its
 * output.
 */
#include "trust/Encoding.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

namespace orvane::trust {
namespace {

using DigestContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Writes two lower-case hex digits per byte, so a 32-byte digest gives 64 characters.
std::string ToHex(const unsigned char* bytes, unsigned int length) {
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
    hex += pair;
  }
  return hex;
}

// Gives the index of `c` in kAlphabet, or -1 for any character outside it, '=' included.
int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

std::string Sha256Raw(std::string_view data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // Any OpenSSL failure yields an empty string rather than a partial digest.
  if (EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha256(), nullptr) != 1) return "";
  return std::string(reinterpret_cast<const char*>(digest), length);
}

std::string Sha256Hex(std::string_view data) {
  const std::string raw = Sha256Raw(data);
  return ToHex(reinterpret_cast<const unsigned char*>(raw.data()), static_cast<unsigned int>(raw.size()));
}

bool Sha256OfFile(const std::string& path, std::string& hex) {
  const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) return false;
  DigestContext context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  bool ok = context && EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) == 1;
  char buffer[65536];
  while (ok) {
    const ssize_t got = ::read(file, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      ok = false;
      break;
    }
    ok = EVP_DigestUpdate(context.get(), buffer, static_cast<std::size_t>(got)) == 1;
  }
  ::close(file);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // The file is already closed here, so a read error and a digest error both return false without
  // touching `hex`.
  if (!ok || EVP_DigestFinal_ex(context.get(), digest, &length) != 1) return false;
  hex = ToHex(digest, length);
  return true;
}

std::string Base64Encode(std::string_view data) {
  std::string out;
  std::size_t i = 0;
  // Each whole group of three bytes becomes four characters, e.g. "Man" packs to 0x4D616E and
  // gives "TWFu".
  for (; i + 3 <= data.size(); i += 3) {
    const unsigned v = (static_cast<unsigned char>(data[i]) << 16) | (static_cast<unsigned char>(data[i + 1]) << 8) |
                       static_cast<unsigned char>(data[i + 2]);
    out += {kAlphabet[(v >> 18) & 63], kAlphabet[(v >> 12) & 63], kAlphabet[(v >> 6) & 63], kAlphabet[v & 63]};
  }
  const std::size_t rest = data.size() - i;
  // One or two leftover bytes are zero-filled to a group: "Ma" packs to 0x4D6100 and gives "TWE=",
  // while a lone "M" gives "TQ==".
  if (rest > 0) {
    unsigned v = static_cast<unsigned char>(data[i]) << 16;
    if (rest == 2) v |= static_cast<unsigned char>(data[i + 1]) << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

bool Base64Decode(std::string_view text, std::string& out) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  // After trimming, a length that is not a multiple of four is refused before decoding starts, and
  // `out` is left untouched on every failure.
  if (text.size() % 4 != 0) return false;
  std::string decoded;
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    int values[4];
    int padding = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = text[i + k];
      // '=' counts as padding only in the third or fourth place of the final group; anywhere else
      // it falls through to Base64Value and fails.
      if (c == '=' && last && k >= 2) {
        values[k] = 0;
        ++padding;
        continue;
      }
      if (padding > 0) return false;  // data after padding
      values[k] = Base64Value(c);
      if (values[k] < 0) return false;
    }
    const unsigned v = (values[0] << 18) | (values[1] << 12) | (values[2] << 6) | values[3];
    decoded += static_cast<char>((v >> 16) & 0xFF);
    // One '=' drops the last byte and two drop the last two, so "TWE=" decodes to two bytes and
    // "TQ==" to one.
    if (padding < 2) decoded += static_cast<char>((v >> 8) & 0xFF);
    if (padding < 1) decoded += static_cast<char>(v & 0xFF);
  }
  out = std::move(decoded);
  return true;
}

}  // namespace orvane::trust
