/*
 * Wraps an nlohmann::ordered_json value, which keeps members in insertion order, behind an add/get
 * interface that reports failure by return value and an error text instead of exceptions. The
 * first Add or AddArrayItem creates the root as an object or an array, and it then keeps that
 * kind. Every copy, of the whole object, of an added member or of a fetched one, is made by
 * printing the value and parsing the text again.
 */
#include "report/CJsonObject.h"

#include <exception>
#include <nlohmann/json.hpp>
#include <utility>

#include "report/JsonText.h"

namespace orvane {
namespace {

using Value = nlohmann::ordered_json;

constexpr const char* kNotAnObject = "not a json object! json array?";
constexpr const char* kNotAnArray = "not a json array! json object?";
constexpr const char* kNoData = "json data is null!";
constexpr const char* kParseError = "prase json string error at ";

// The parsed text, or null (with `errorAt` set, when asked) when it is no JSON.
std::unique_ptr<Value> ParseCopy(const std::string& text, std::string* errorAt) {
  try {
    auto parsed = std::make_unique<Value>();
    std::size_t at = 0;
    if (ParseJsonText(text, *parsed, at)) return parsed;
    // The rest of the text from where reading stopped, as far as a zero byte.
    if (errorAt != nullptr) *errorAt = text.c_str() + at;
  } catch (const std::exception&) {
    if (errorAt != nullptr) errorAt->clear();
  }
  return nullptr;
}

std::string Print(const Value* value) {
  if (value == nullptr) return "";
  try {
    return PrintJsonText(*value);
  } catch (const std::exception&) {
    return "";
  }
}

// Copies go through the text, so a copy holds what a reader of the text would.
std::unique_ptr<Value> Duplicate(const Value* value) {
  return value == nullptr ? nullptr : ParseCopy(Print(value), nullptr);
}

}  // namespace

CJsonObject::CJsonObject() = default;

CJsonObject::CJsonObject(const std::string& json) { Parse(json); }

// The copy owns a value rebuilt from other's text, so later changes to either do not show in the
// other.
CJsonObject::CJsonObject(const CJsonObject& other) : root_(Duplicate(other.root_.get())), error_(other.error_) {}

CJsonObject& CJsonObject::operator=(const CJsonObject& other) {
  if (this != &other) {
    root_ = Duplicate(other.root_.get());
    error_ = other.error_;
  }
  return *this;
}

CJsonObject::CJsonObject(CJsonObject&& other) noexcept
    : root_(std::move(other.root_)), error_(std::move(other.error_)) {}

CJsonObject& CJsonObject::operator=(CJsonObject&& other) noexcept {
  if (this != &other) {
    root_ = std::move(other.root_);
    error_ = std::move(other.error_);
  }
  return *this;
}

CJsonObject::~CJsonObject() = default;

void CJsonObject::Clear() { root_.reset(); }

// A null root becomes an empty array or object of the wanted kind; a root of the other kind is
// refused, so after a member is added AddArrayItem fails with kNotAnArray, and the reverse.
bool CJsonObject::EnsureRoot(bool asArray) {
  if (root_ == nullptr) {
    try {
      root_ = std::make_unique<Value>(asArray ? Value::array() : Value::object());
    } catch (const std::exception&) {
      error_ = kNoData;
      return false;
    }
  }
  if (asArray ? !root_->is_array() : !root_->is_object()) {
    error_ = asArray ? kNotAnArray : kNotAnObject;
    return false;
  }
  return true;
}

bool CJsonObject::AddItem(const std::string& key, std::unique_ptr<Value> item) {
  if (!EnsureRoot(false)) return false;
  if (item == nullptr) {
    error_ = kNoData;
    return false;
  }
  try {
    AppendJsonMember(*root_, key, std::move(*item));
  } catch (const std::exception&) {
    error_ = kNoData;
    return false;
  }
  return true;
}

bool CJsonObject::Add(const std::string& key, std::int32_t value) {
  try {
    return AddItem(key, std::make_unique<Value>(value));
  } catch (const std::exception&) {
    error_ = kNoData;
    return false;
  }
}

bool CJsonObject::Add(const std::string& key, const std::string& value) {
  try {
    // Texts end at a zero byte, as they always did in the reports.
    return AddItem(key, std::make_unique<Value>(value.substr(0, value.find('\0'))));
  } catch (const std::exception&) {
    error_ = kNoData;
    return false;
  }
}

bool CJsonObject::Add(const std::string& key, const char* value) {
  // A null pointer adds an empty string instead of failing.
  return Add(key, std::string(value != nullptr ? value : ""));
}

bool CJsonObject::Add(const std::string& key, const CJsonObject& value) {
  // Adding an empty CJsonObject fails with kNoData and leaves this object unchanged.
  if (value.root_ == nullptr) {
    error_ = kNoData;
    return false;
  }
  return AddItem(key, Duplicate(value.root_.get()));
}

bool CJsonObject::AddArrayItem(const CJsonObject& item) {
  if (!EnsureRoot(true)) return false;
  std::unique_ptr<Value> copy = Duplicate(item.root_.get());
  if (copy == nullptr) {
    error_ = kNoData;
    return false;
  }
  try {
    root_->push_back(std::move(*copy));
  } catch (const std::exception&) {
    error_ = kNoData;
    return false;
  }
  return true;
}

std::string CJsonObject::ToString() const { return Print(root_.get()); }

// On failure the root stays null and error_ holds kParseError followed by the unread rest of the
// text; on success error_ is emptied.
bool CJsonObject::Parse(const std::string& text) {
  Clear();
  std::string errorAt;
  root_ = ParseCopy(text, &errorAt);
  if (root_ == nullptr) {
    error_ = kParseError + errorAt;
    return false;
  }
  error_.clear();
  return true;
}

bool CJsonObject::Get(const std::string& key, CJsonObject& value) const {
  const Value* item = root_ != nullptr ? FindJsonMember(*root_, key) : nullptr;
  if (item == nullptr) return false;
  // value receives its own copy of the member, so changing it later does not touch this object.
  value.root_ = Duplicate(item);
  return value.root_ != nullptr;
}

bool CJsonObject::Get(const std::string& key, bool& value) const {
  const Value* item = root_ != nullptr ? FindJsonMember(*root_, key) : nullptr;
  // Only a JSON boolean is taken: a number such as 1 or the string "true" returns false and leaves
  // value as it was.
  if (item == nullptr || !item->is_boolean()) return false;
  value = item->get<bool>();
  return true;
}

}  // namespace orvane
