/*
 * Prints and reads the reports' JSON over nlohmann::ordered_json with rules of its own rather than
 * the library's. PrintValue writes compact text, printing numbers as a 32-bit integer when they
 * equal one and otherwise with 15 or 17 significant digits. Reader parses one value byte by byte:
 * it skips a UTF-8 byte order mark, ignores text after the value, reads numbers with strtod in the
 * C locale, and cuts strings at their first zero byte. Object members keep their order, and
 * repeated keys are kept through AppendJsonMember; FindJsonMember returns the first match.
 */
#include "report/JsonText.h"

#include <locale.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <utility>

namespace orvane {
namespace {

using Json = nlohmann::ordered_json;
using Members = Json::object_t::Container;  // the object's members in order, duplicates allowed

// An array or object nested deeper than this fails the parse instead of recursing further.
constexpr int kNestingLimit = 1000;

// Texts end at their first zero byte (they were C strings on the wire).
std::string UpToZero(const std::string& text) { return text.substr(0, text.find('\0')); }

// strtod in the "C" locale (the window's locale may use a decimal comma);
// `used` is the number of characters read, 0 when none form a number.
double ReadDouble(const char* text, std::size_t* used) {
  // Made once and kept for the program's life; if newlocale fails, plain strtod in the current
  // locale is used instead.
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  char* end = nullptr;
  const double value = cLocale != static_cast<locale_t>(nullptr) ? strtod_l(text, &end, cLocale) : strtod(text, &end);
  *used = static_cast<std::size_t>(end - text);
  return value;
}

// ---- printing ----

void PrintNumber(double value, std::string& out) {
  // NaN and the infinities have no JSON form and print as null.
  if (std::isnan(value) || std::isinf(value)) {
    out += "null";
    return;
  }
  // The 32-bit value the number saturates to; when it is the number, print it so.
  int whole = 0;
  // Saturating keeps the cast defined for out-of-range values: 3e9 saturates to INT_MAX, does not
  // equal it, and so goes on to the digit form.
  if (value >= static_cast<double>(INT_MAX)) {
    whole = INT_MAX;
  } else if (value <= static_cast<double>(INT_MIN)) {
    whole = INT_MIN;
  } else {
    whole = static_cast<int>(value);
  }
  // A negative zero keeps its sign ("-0").
  if (value == static_cast<double>(whole) && !(value == 0 && std::signbit(value))) {
    // For example, 42.0 prints as "42" and -3.0 as "-3".
    out += std::to_string(whole);
    return;
  }
  std::array<char, 32> buffer{};
  // 15 significant digits are tried first. If strtod does not read the text back within one
  // epsilon of the value, 17 digits are printed instead. For example, 0.1 comes back exactly from
  // "0.1" and keeps the 15-digit form.
  auto printed = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::general, 15);
  *printed.ptr = '\0';
  std::size_t used = 0;
  const double back = ReadDouble(buffer.data(), &used);  // beyond the range: infinite, and taken as the same
  const double larger = std::max(std::fabs(back), std::fabs(value));
  const bool same = used > 0 && std::fabs(back - value) <= larger * std::numeric_limits<double>::epsilon();
  if (!same) {
    printed = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::general, 17);
  }
  out.append(buffer.data(), printed.ptr);
}

void PrintString(const std::string& text, std::string& out) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 32) {
          out += "\\u00";
          out += kHex[(c >> 4) & 0xF];
          out += kHex[c & 0xF];
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

void PrintValue(const Json& value, std::string& out) {
  switch (value.type()) {
    case Json::value_t::boolean:
      out += value.get<bool>() ? "true" : "false";
      break;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      // Signed and unsigned integers also pass through double; PrintNumber then prints whole
      // 32-bit values without a fraction.
      PrintNumber(value.get<double>(), out);
      break;
    case Json::value_t::string:
      PrintString(value.get_ref<const std::string&>(), out);
      break;
    case Json::value_t::array: {
      out += '[';
      bool first = true;
      for (const Json& item : value.get_ref<const Json::array_t&>()) {
        if (!first) out += ',';
        first = false;
        PrintValue(item, out);
      }
      out += ']';
      break;
    }
    case Json::value_t::object: {
      out += '{';
      bool first = true;
      for (const auto& [key, item] : value.get_ref<const Json::object_t&>()) {
        if (!first) out += ',';
        first = false;
        PrintString(key, out);
        out += ':';
        PrintValue(item, out);
      }
      out += '}';
      break;
    }
    default:  // null (binary and discarded values are never made here)
      out += "null";
  }
}

// ---- reading ----

// Reads one value the way the reports' JSON has always been read; see the
// header. Positions follow the text byte by byte; text[length] is the zero
// byte std::string keeps after its content.
class Reader {
 public:
  // text_ points into the caller's string, which must outlive the Reader; c_str() guarantees the
  // zero byte at index length_ that At may read.
  explicit Reader(const std::string& text) : text_(text.c_str()), length_(text.size()) {}

  bool Read(Json& value) {
    if (length_ == 0) return false;
    // A byte order mark is skipped only when the text has at least 5 bytes.
    if (length_ >= 5 && text_[0] == '\xEF' && text_[1] == '\xBB' && text_[2] == '\xBF') offset_ = 3;
    SkipWhiteSpace();
    return ReadValue(value);
  }

  // Where reading stopped: the failing byte, the last byte when the text ran out.
  std::size_t ErrorAt() const {
    if (offset_ < length_) return offset_;
    return length_ > 0 ? length_ - 1 : 0;
  }

 private:
  bool CanAccess(std::size_t index) const { return offset_ + index < length_; }
  bool CanRead(std::size_t count) const { return offset_ + count <= length_; }
  unsigned char At(std::size_t index) const {
    // Index length_ is allowed and reads the terminating zero; any index past it returns 0.
    return offset_ + index <= length_ ? static_cast<unsigned char>(text_[offset_ + index]) : 0;
  }
  bool Starts(const char* word, std::size_t count) const {
    return CanRead(count) && std::char_traits<char>::compare(text_ + offset_, word, count) == 0;
  }

  // Bytes up to 32, meaning every control byte and the space, count as white space. When only
  // white space remains, the offset is moved back onto the last byte, so the next read fails on
  // that byte rather than past the end.
  void SkipWhiteSpace() {
    if (!CanAccess(0)) return;
    while (CanAccess(0) && At(0) <= 32) ++offset_;
    if (offset_ == length_) --offset_;
  }

  bool ReadValue(Json& value) {
    // Words match by prefix only: "nullx" reads as null and leaves "x", which is ignored at top
    // level but fails inside an array or object.
    if (Starts("null", 4)) {
      value = nullptr;
      offset_ += 4;
      return true;
    }
    if (Starts("false", 5)) {
      value = false;
      offset_ += 5;
      return true;
    }
    if (Starts("true", 4)) {
      value = true;
      offset_ += 4;
      return true;
    }
    if (!CanAccess(0)) return false;
    const unsigned char c = At(0);
    if (c == '"') {
      std::string text;
      if (!ReadString(text)) return false;
      value = std::move(text);
      return true;
    }
    if (c == '-' || (c >= '0' && c <= '9')) return ReadNumber(value);
    if (c == '[') return ReadArray(value);
    if (c == '{') return ReadObject(value);
    return false;
  }

  // As strtod reads the run of number characters at the offset.
  bool ReadNumber(Json& value) {
    std::string number;
    // Every character that could belong to a number is collected first, and strtod decides how
    // many form one. For "12-3", strtod reads 2 characters and the offset moves past "12" only.
    while (CanAccess(number.size())) {
      const unsigned char c = At(number.size());
      if (!((c >= '0' && c <= '9') || c == '+' || c == '-' || c == 'e' || c == 'E' || c == '.')) break;
      number += static_cast<char>(c);
    }
    std::size_t used = 0;
    const double parsed = ReadDouble(number.c_str(), &used);
    // A lone "-" or "." forms no number and fails the value.
    if (used == 0) return false;
    value = parsed;
    offset_ += used;
    return true;
  }

  static unsigned Hex4(const char* digits) {
    unsigned code = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = digits[i];
      unsigned digit = 0;
      if (c >= '0' && c <= '9') {
        digit = static_cast<unsigned>(c - '0');
      } else if (c >= 'A' && c <= 'F') {
        digit = static_cast<unsigned>(c - 'A' + 10);
      } else if (c >= 'a' && c <= 'f') {
        digit = static_cast<unsigned>(c - 'a' + 10);
      } else {
        // Any non-hex digit makes the whole code 0, which decodes to a zero byte that UpToZero
        // later cuts at.
        return 0;
      }
      code = (code << 4) | digit;
    }
    return code;
  }

  // One \uXXXX (or a surrogate pair of two) at `at`, appended as UTF-8; the
  // number of text bytes it took, 0 when it is not valid.
  static std::size_t ReadUtf16(const char* at, const char* end, std::string& out) {
    if (end - at < 6) return 0;
    const unsigned first = Hex4(at + 2);
    if (first >= 0xDC00 && first <= 0xDFFF) return 0;
    std::size_t taken = 6;
    unsigned long code = first;
    if (first >= 0xD800 && first <= 0xDBFF) {
      const char* second = at + 6;
      if (end - second < 6 || second[0] != '\\' || second[1] != 'u') return 0;
      const unsigned low = Hex4(second + 2);
      if (low < 0xDC00 || low > 0xDFFF) return 0;
      code = 0x10000 + (((first & 0x3FFu) << 10) | (low & 0x3FFu));
      taken = 12;
    }
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
    return taken;
  }

  bool ReadString(std::string& out) {
    const char* const content = text_;
    const char* input = content + offset_ + 1;
    const auto fail = [&] {
      offset_ = static_cast<std::size_t>(input - content);
      return false;
    };
    if (At(0) != '"') return fail();
    const char* end = input;
    // A first pass finds the closing quote, stepping over each escaped byte so that \" does not
    // end the string; a backslash as the final byte fails.
    while (static_cast<std::size_t>(end - content) < length_ && *end != '"') {
      if (*end == '\\') {
        if (static_cast<std::size_t>(end + 1 - content) >= length_) return fail();
        ++end;
      }
      ++end;
    }
    // With no closing quote, the offset is left on the string's first content byte.
    if (static_cast<std::size_t>(end - content) >= length_ || *end != '"') return fail();
    std::string text;
    while (input < end) {
      if (*input != '\\') {
        // Raw bytes, unescaped control bytes included, are copied unchanged.
        text += *input++;
        continue;
      }
      std::size_t taken = 2;
      switch (input[1]) {
        case 'b': text += '\b'; break;
        case 'f': text += '\f'; break;
        case 'n': text += '\n'; break;
        case 'r': text += '\r'; break;
        case 't': text += '\t'; break;
        case '"':
        case '\\':
        case '/': text += input[1]; break;
        case 'u':
          taken = ReadUtf16(input, end, text);
          // On a bad escape the offset is left on its backslash.
          if (taken == 0) return fail();
          break;
        default:
          return fail();
      }
      input += taken;
    }
    out = UpToZero(text);
    offset_ = static_cast<std::size_t>(end - content) + 1;
    return true;
  }

  bool ReadArray(Json& value) {
    // The limit check fails without moving the offset, so ErrorAt reports the opening bracket.
    if (depth_ >= kNestingLimit) return false;
    ++depth_;
    Json array = Json::array();
    ++offset_;  // '['
    SkipWhiteSpace();
    if (!(CanAccess(0) && At(0) == ']')) {
      if (!CanAccess(0)) {
        // The text ended right after '[', so reading fails with the offset back on the bracket.
        --offset_;
        return false;
      }
      // Stepped back so that the loop's first ++offset_ lands on the first item, the same step
      // that later skips each comma.
      --offset_;
      do {
        ++offset_;
        SkipWhiteSpace();
        Json item;
        if (!ReadValue(item)) return false;
        array.push_back(std::move(item));
        SkipWhiteSpace();
      } while (CanAccess(0) && At(0) == ',');
      if (!CanAccess(0) || At(0) != ']') return false;
    }
    --depth_;
    ++offset_;
    value = std::move(array);
    return true;
  }

  bool ReadObject(Json& value) {
    if (depth_ >= kNestingLimit) return false;
    ++depth_;
    Json object = Json::object();
    ++offset_;  // '{'
    SkipWhiteSpace();
    if (!(CanAccess(0) && At(0) == '}')) {
      if (!CanAccess(0)) {
        --offset_;
        return false;
      }
      --offset_;
      do {
        ++offset_;
        SkipWhiteSpace();
        std::string key;
        // Keys must be quoted strings; a repeated key is appended as a further member and not
        // merged.
        if (!ReadString(key)) return false;
        SkipWhiteSpace();
        if (!CanAccess(0) || At(0) != ':') return false;
        ++offset_;
        SkipWhiteSpace();
        Json item;
        if (!ReadValue(item)) return false;
        AppendJsonMember(object, key, std::move(item));
        SkipWhiteSpace();
      } while (CanAccess(0) && At(0) == ',');
      if (!CanAccess(0) || At(0) != '}') return false;
    }
    --depth_;
    ++offset_;
    value = std::move(object);
    return true;
  }

  const char* text_;
  std::size_t length_;
  std::size_t offset_ = 0;
  int depth_ = 0;
};

}  // namespace

std::string PrintJsonText(const Json& value) {
  std::string out;
  PrintValue(value, out);
  return out;
}

bool ParseJsonText(const std::string& text, Json& value, std::size_t& errorAt) {
  Reader reader(text);
  Json parsed;
  // On failure the caller's value is left untouched and only errorAt is set.
  if (!reader.Read(parsed)) {
    errorAt = reader.ErrorAt();
    return false;
  }
  value = std::move(parsed);
  return true;
}

void AppendJsonMember(Json& object, const std::string& key, Json item) {
  // Writing to the ordered map's underlying vector skips the map's duplicate-key check, so a
  // repeated key becomes a second member. The object must already hold a JSON object.
  auto& members = static_cast<Members&>(object.get_ref<Json::object_t&>());
  // The key is cut at its first zero byte, the same as in FindJsonMember, so both agree on the
  // name.
  members.emplace_back(UpToZero(key), std::move(item));
}

const Json* FindJsonMember(const Json& object, const std::string& key) {
  if (!object.is_object()) return nullptr;
  const std::string name = UpToZero(key);
  // A linear scan in member order; when a key is repeated, the first member with that key wins.
  for (const auto& [memberKey, item] : object.get_ref<const Json::object_t&>()) {
    if (memberKey == name) return &item;
  }
  return nullptr;
}

}  // namespace orvane
