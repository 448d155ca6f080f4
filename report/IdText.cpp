/*
 * Text helpers for report identifiers: splitting and joining delimited text, sorting
 * colon-separated id lists, Base64 encoding through OpenSSL, and reading option and source tags
 * from the installer's own file name. ParseInstallerNameTags passes the running executable's path
 * to ParseInstallerNameTagsOf. That function lowercases the file stem, splits it on underscores
 * with SplitText, and uses IsIntegerText to find the numeric pieces that divide option tags from
 * source tags.
 */
#include "report/IdText.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <sstream>

#include "platform/PathUtil.h"
#include "platform/ProgramPath.h"
#include "platform/SystemInfo.h"

namespace orvane {
namespace {

std::string Join(const std::vector<std::string>& parts, const std::string& separator) {
  std::string joined;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i != 0) joined += separator;
    joined += parts[i];
  }
  return joined;
}

// Only the last extension is dropped, so "a.b.exe" becomes "a.b"; a dot at position 0 is kept, so
// ".cfg" stays whole.
std::string FileStem(const std::string& path) {
  std::string name = platform::PathFileName(path);
  const auto dot = name.rfind('.');
  if (dot != std::string::npos && dot != 0) name.erase(dot);
  return name;
}

}  // namespace

// Empty pieces are dropped, so leading, trailing or repeated delimiters yield nothing: "a::b:"
// split on ":" gives "a" and "b". Empty text or an empty delimiter gives an empty vector.
std::vector<std::string> SplitText(const std::string& text, const std::string& delimiter) {
  std::vector<std::string> pieces;
  if (text.empty() || delimiter.empty()) return pieces;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t hit = text.find(delimiter, start);
    const std::size_t end = hit == std::string::npos ? text.size() : hit;
    if (end > start) pieces.push_back(text.substr(start, end - start));
    if (hit == std::string::npos) break;
    start = hit + delimiter.size();
  }
  return pieces;
}

std::string SortIdList(const std::string& text) {
  std::vector<std::string> parts = SplitText(text, ":");
  // With fewer than two non-empty pieces the text comes back unchanged, stray colons included.
  if (parts.size() < 2) return text;
  // Byte-wise string order, so "10" sorts before "9"; empty pieces were already dropped and vanish
  // from the joined result.
  std::sort(parts.begin(), parts.end());
  return Join(parts, ":");
}

std::string Base64Encode(const std::string& bytes) {
  if (bytes.empty()) return "";
  // EVP_EncodeBlock writes 4 characters per 3 bytes (the last group filled
  // with "="), no line breaks, and a terminating zero.
  std::string encoded((bytes.size() + 2) / 3 * 4 + 1, '\0');
  const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()),
                                     reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  // A non-positive length leaves an empty string; otherwise the trailing zero slot is cut off. For
  // example, 4 bytes reserve (4+2)/3*4+1 = 9 characters and keep 8.
  encoded.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
  return encoded;
}

bool IsIntegerText(const std::string& text) {
  std::istringstream stream(text);
  int value = 0;
  // The extraction skips leading white space and fails on values outside int range. Trailing white
  // space is allowed, but any other trailing character, as in "12a", rejects the text.
  if (!(stream >> value)) return false;
  stream >> std::ws;
  return stream.peek() == std::char_traits<char>::eof();
}

void ParseInstallerNameTagsOf(const std::string& installerPath, std::string& option, std::string& source) {
  std::string name = FileStem(installerPath);
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const std::vector<std::string> parts = SplitText(name, "_");
  if (parts.size() < 2) return;
  bool separated = false;
  std::vector<std::string> optionParts;
  std::vector<std::string> sourceParts;
  // The first and last pieces are never tags. For "app_full_3_web_x" the middle pieces are "full",
  // "3" and "web", giving option "full" and source "web". Once any integer piece is seen, every
  // later non-integer piece goes to source.
  for (std::size_t i = 1; i + 1 < parts.size(); ++i) {
    if (IsIntegerText(parts[i])) {
      separated = true;
      continue;
    }
    (separated ? sourceParts : optionParts).push_back(parts[i]);
  }
  // Without a numeric piece, option and source keep whatever the caller passed in.
  if (!separated) return;
  option = Join(optionParts, "_");
  source = Join(sourceParts, "_");
}

void ParseInstallerNameTags(std::string& option, std::string& source) {
  ParseInstallerNameTagsOf(platform::OwnExecutablePath(), option, source);
}

}  // namespace orvane
