/*
 * Reads, writes and checks the <signed> element of a download descriptor, along with the strict
 * UTC time text it uses. ReadSealFields parses the descriptor as XML and validates the serial,
 * expiry and sha256 attributes. CheckSignedDescriptor works in a fixed order: size, signature
 * shape, the Ed25519 signature over the exact bytes, then NUL bytes, and only then parsing, expiry
 * and serial. Each step's failure gives its own one-line reason. The fields it returns are filled
 * only when every check passes.
 */
#include "trust/DescriptorSeal.h"

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include <cstdio>
#include <ctime>
#include <sstream>

#include "trust/Ed25519.h"
#include "trust/Encoding.h"

namespace orvane::trust {
namespace {

// An empty text is not a number here, so a missing attribute (read as "") fails.
bool IsDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool ParseSerial(std::string_view text, std::int64_t& value) {
  // Allows at most 18 digits, so the value stays below 10^18 and cannot overflow int64.
  if (!IsDigits(text) || text.size() > 18) return false;
  value = 0;
  for (char c : text) value = value * 10 + (c - '0');
  return true;
}

// Only lower-case hex is accepted; "ABCD..." of the right length is refused.
bool IsSha256Hex(std::string_view text) {
  if (text.size() != 64) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace

std::string SealElement(const SealFields& fields) {
  // The values are inserted as they stand; `fields.sha256` is expected to be already valid hex.
  return "<signed serial=\"" + std::to_string(fields.serial) + "\" expires=\"" + FormatUtc(fields.expires) +
         "\" sha256=\"" + fields.sha256 + "\"/>";
}

std::string FormatUtc(std::int64_t seconds) {
  const std::time_t time = static_cast<std::time_t>(seconds);
  std::tm utc {};
  ::gmtime_r(&time, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

bool ParseUtc(std::string_view text, std::int64_t& seconds) {
  // 2026-12-13T04:23:51Z
  if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':' || text[19] != 'Z') {
    return false;
  }
  // Reads a fixed-width run of digits at a fixed position; a sign or space makes it fail.
  auto number = [&text](std::size_t at, std::size_t length, int& out) {
    const std::string_view part = text.substr(at, length);
    if (!IsDigits(part)) return false;
    out = 0;
    for (char c : part) out = out * 10 + (c - '0');
    return true;
  };
  std::tm utc {};
  int year = 0, month = 0;
  if (!number(0, 4, year) || !number(5, 2, month) || !number(8, 2, utc.tm_mday) || !number(11, 2, utc.tm_hour) ||
      !number(14, 2, utc.tm_min) || !number(17, 2, utc.tm_sec)) {
    return false;
  }
  // The ranges reject values such as hour 24 or second 60. A day above a month's length is caught
  // by the round trip below.
  if (month < 1 || month > 12 || utc.tm_mday < 1 || utc.tm_mday > 31 || utc.tm_hour > 23 || utc.tm_min > 59 ||
      utc.tm_sec > 59) {
    return false;
  }
  utc.tm_year = year - 1900;
  utc.tm_mon = month - 1;
  // timegm normalises out-of-range days: "2025-02-31T00:00:00Z" becomes 3 March, formats back
  // differently, and is refused.
  const std::time_t time = ::timegm(&utc);
  // A day that does not exist (31 February) comes back as another date.
  if (FormatUtc(time) != text) return false;
  seconds = time;
  return true;
}

bool ReadSealFields(std::string_view descriptor, SealFields& fields, std::string& reason) {
  namespace pt = boost::property_tree;
  pt::ptree tree;
  try {
    std::istringstream stream{std::string(descriptor)};
    // read_xml throws on text that is not well-formed, and the catch turns that into a reason.
    pt::read_xml(stream, tree, pt::xml_parser::trim_whitespace);
  } catch (...) {
    reason = "the descriptor is not well-formed XML";
    return false;
  }
  // Looks only under the root <download>; the first <signed> child there is the one used.
  const auto seal = tree.get_child_optional("download.signed.<xmlattr>");
  if (!seal) {
    reason = "the descriptor has no <signed> element";
    return false;
  }
  const std::string serial = seal->get<std::string>("serial", "");
  const std::string expires = seal->get<std::string>("expires", "");
  const std::string sha256 = seal->get<std::string>("sha256", "");
  SealFields read;
  if (!ParseSerial(serial, read.serial)) {
    // The echoed value is cut to 40 characters, keeping the reason on one short line.
    reason = "the descriptor's serial \"" + serial.substr(0, 40) + "\" is not a number";
    return false;
  }
  if (!ParseUtc(expires, read.expires)) {
    reason = "the descriptor's expiry \"" + expires.substr(0, 40) + "\" is not a UTC time";
    return false;
  }
  if (!IsSha256Hex(sha256)) {
    reason = "the descriptor's sha256 is not 64 lower-case hex digits";
    return false;
  }
  read.sha256 = sha256;
  // `fields` is replaced only after all three attributes are valid.
  fields = std::move(read);
  return true;
}

bool CheckSignedDescriptor(std::string_view descriptor, std::string_view signatureText, const SealCheck& check,
                           SealFields& fields, std::string& reason) {
  // The size is checked before decoding or verifying, so an oversized text costs no parsing.
  if (descriptor.size() > kMaxDescriptorBytes) {
    reason = "the descriptor is larger than " + std::to_string(kMaxDescriptorBytes) + " bytes";
    return false;
  }
  std::string signature;
  if (signatureText.empty()) {
    reason = "the descriptor has no signature";
    return false;
  }
  // kMaxSignatureText bounds the work Base64Decode does; the decoded signature must be exactly
  // kSignatureBytes long.
  if (signatureText.size() > kMaxSignatureText || !Base64Decode(signatureText, signature) ||
      signature.size() != kSignatureBytes) {
    reason = "the descriptor's signature is malformed";
    return false;
  }
  if (!VerifyBytes(check.publicPem, descriptor, signature)) {
    reason = "the descriptor's signature does not match the maker's key";
    return false;
  }
  // The installer's reader stops at the first NUL; a signed text has none, so
  // both readers see the same document.
  if (descriptor.find('\0') != std::string_view::npos) {
    reason = "the descriptor contains a NUL byte";
    return false;
  }
  SealFields read;
  // Parsing happens only after the signature matched, so only text signed with the maker's key
  // reaches the XML parser.
  if (!ReadSealFields(descriptor, read, reason)) return false;
  // Refused from the expiry second itself: with expires 1000, a `now` of 999 passes and 1000
  // fails.
  if (check.now >= read.expires) {
    reason = "the descriptor expired at " + FormatUtc(read.expires);
    return false;
  }
  // An equal serial passes, so the same descriptor can be used again. With a highest of 100,
  // serial 100 is accepted and 99 refused.
  if (read.serial < check.highestSerial) {
    reason = "the descriptor's serial " + std::to_string(read.serial) + " is older than " +
             std::to_string(check.highestSerial) + ", used before";
    return false;
  }
  fields = std::move(read);
  return true;
}

}  // namespace orvane::trust
