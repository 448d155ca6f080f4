#include "platform/IniReader.h"

#include <cctype>
#include <cstdlib>
#include <fstream>

namespace orvane::platform {
namespace {

bool SameNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

std::string Trimmed(const std::string& text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(begin, end - begin);
}

// Leading optional sign and digits, as GetPrivateProfileInt reads a value.
int LeadingInteger(const std::string& text, int defaultValue) {
  std::size_t pos = 0;
  while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
  const std::size_t start = pos;
  if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) ++pos;
  if (pos >= text.size() || !std::isdigit(static_cast<unsigned char>(text[pos]))) {
    return start == text.size() ? defaultValue : 0;
  }
  return static_cast<int>(std::strtol(text.c_str() + start, nullptr, 10));
}

}  // namespace

// Read line by line as the profile functions do: "[section]" lines open a
// section, "name=value" lines hold keys, ";" lines are comments, anything else
// is skipped. The first value of a key wins; a repeated key or section, or a
// line of another shape, never makes the rest of the file unreadable.
int ReadIniInt(const std::string& path, const std::string& section, const std::string& key, int defaultValue) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return defaultValue;
  bool inSection = false;
  bool first = true;
  for (std::string line; std::getline(file, line);) {
    if (first && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);  // UTF-8 byte order mark
    first = false;
    line = Trimmed(line);
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      const std::size_t close = line.find(']');
      inSection = SameNoCase(Trimmed(line.substr(1, close == std::string::npos ? std::string::npos : close - 1)),
                             section);
      continue;
    }
    const std::size_t equals = line.find('=');
    if (!inSection || equals == std::string::npos) continue;
    if (SameNoCase(Trimmed(line.substr(0, equals)), key)) return LeadingInteger(Trimmed(line.substr(equals + 1)), defaultValue);
  }
  return defaultValue;
}

}  // namespace orvane::platform
