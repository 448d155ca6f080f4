/*
 * Holds the process's text table behind one mutex. LoadLanguage picks a language profile and
 * rebuilds the active map with the English rows first and the chosen language's rows over them, so
 * any id the language lacks falls back to English. GetText looks up an id and puts the product
 * name in. The free functions forward to one static LanguageService that is built on first use.
 */
#include "core/LanguageService.h"

#include "core/Log.h"
#include "core/Startup.h"
#include "platform/SystemInfo.h"

namespace orvane {
namespace {

// The low 10 bits of a language id hold the primary language; IsJapaneseSystem compares them with
// 0x11.
constexpr std::uint16_t kPrimaryLanguageMask = 0x3FF;
constexpr std::uint16_t kPrimaryLanguageJapanese = 0x11;
constexpr const char* kDefaultProductName = "Demo";

void Apply(LanguageTable table, std::map<std::int32_t, const char*>& active) {
  for (const TextEntry& row : table) active[row.id] = row.text;
}

}  // namespace

bool LanguageService::LoadLanguage(const char* productName, std::uint16_t languageId) {
  if (languageId == 0) languageId = platform::SystemLanguageId();
  // A nonzero debug setting overrides both the caller's id and the system's.
  if (const int forced = ReadDebugSetting("setup_test_language"); forced != 0) {
    languageId = static_cast<std::uint16_t>(forced);
  }
  const LanguageProfile& profile = ProfileOfLanguageId(languageId);
  WriteLog("%s, id = %d", profile.logPrefix, static_cast<int>(languageId));

  std::lock_guard lock(mutex_);
  if (productName != nullptr && !productName_) productName_ = productName;
  // Clearing first drops the rows that a previously loaded language added.
  active_.clear();
  Apply(EnglishTexts(), active_);
  if (profile.language != UiLanguage::English) Apply(profile.table(), active_);
  widths_ = &profile.widths;
  languageName_ = profile.name;
  return true;
}

std::string LanguageService::GetText(std::int32_t id) {
  std::lock_guard lock(mutex_);
  const auto found = active_.find(id);
  if (found == active_.end()) return kUnknownText;
  // Without a product name, the placeholder becomes "Demo".
  std::string text = ReplaceAll(found->second, kProductNamePlaceholder,
                                productName_ ? *productName_ : std::string(kDefaultProductName));
  cache_[id] = text;
  return text;
}

std::int32_t LanguageService::GetLayoutWidth(int index) const {
  std::lock_guard lock(mutex_);
  if (widths_ == nullptr || index < 0 || index >= static_cast<int>(widths_->size())) return 0;
  return (*widths_)[static_cast<std::size_t>(index)];
}

std::string LanguageService::GetLanguageName() const {
  std::lock_guard lock(mutex_);
  return languageName_;
}

LanguageService& GetLanguageService() {
  static LanguageService service;
  return service;
}

bool LoadLanguage(const char* productName, std::uint16_t languageId) {
  return GetLanguageService().LoadLanguage(productName, languageId);
}

std::string GetText(std::int32_t id) { return GetLanguageService().GetText(id); }

std::int32_t GetLayoutWidth(int index) { return GetLanguageService().GetLayoutWidth(index); }

std::string GetLanguageName() { return GetLanguageService().GetLanguageName(); }

bool IsJapaneseSystem() {
  return (platform::SystemLanguageId() & kPrimaryLanguageMask) == kPrimaryLanguageJapanese;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  if (from.empty()) return text;
  // Resuming at at + to.size() skips the inserted text, so replacing "a" by "aa" in "a" gives "aa"
  // rather than looping forever.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

}  // namespace orvane
