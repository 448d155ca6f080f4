// Font face resolution: the dialogs name Windows faces; fontconfig picks the
// installed face for each, except that a Chinese, Japanese or Korean Windows
// face must land on a face with CJK glyphs, which fontconfig's generic choice
// (often DejaVu Sans) does not have.
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <string>

#include "platform/Canvas.h"

namespace orvane::platform {

namespace {

// Windows faces that stand for CJK text.
constexpr const char* kCjkFaces[] = {
    "微软雅黑", "Microsoft YaHei", "Microsoft YaHei UI", "宋体",     "SimSun",  "新宋体", "NSimSun",
    "黑体",     "SimHei",          "微軟正黑體",         "Microsoft JhengHei", "MS Gothic", "MS UI Gothic",
    "Meiryo",   "メイリオ",        "Meiryo UI",          "Malgun Gothic",      "맑은 고딕", "Yu Gothic",
};
// The CJK faces this system is set up with, best first.
constexpr const char* kCjkTargets[] = {"WenQuanYi Micro Hei", "Noto Sans CJK SC", "Droid Sans Fallback"};

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

bool IsCjkFace(const std::string& face) {
  std::string lower = Lower(face);
  return std::any_of(std::begin(kCjkFaces), std::end(kCjkFaces), [&](const char* f) { return Lower(f) == lower; });
}

// The family fontconfig chooses for `face`, and whether that family has
// Chinese glyphs (U+4E2D).
struct Match {
  std::string family;
  bool cjk = false;
};

Match FontconfigMatch(const std::string& face) {
  Match match;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(face.c_str()));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* font = FcFontMatch(nullptr, pattern, &result);
  if (font) {
    FcChar8* family = nullptr;
    if (FcPatternGetString(font, FC_FAMILY, 0, &family) == FcResultMatch && family) {
      match.family = reinterpret_cast<const char*>(family);
    }
    FcCharSet* charset = nullptr;
    if (FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) == FcResultMatch && charset) {
      match.cjk = FcCharSetHasChar(charset, 0x4E2D) != 0;
    }
    FcPatternDestroy(font);
  }
  FcPatternDestroy(pattern);
  return match;
}

std::string Resolve(const std::string& face) {
  Match match = FontconfigMatch(face);
  if (!IsCjkFace(face) || match.cjk) return match.family.empty() ? face : match.family;
  for (const char* target : kCjkTargets) {
    Match candidate = FontconfigMatch(target);
    if (candidate.cjk && Lower(candidate.family) == Lower(target)) return candidate.family;
  }
  return match.family.empty() ? face : match.family;
}

}  // namespace

std::string ResolveFontFace(const std::string& face) {
  static std::mutex mutex;
  static std::map<std::string, std::string> resolved;
  std::lock_guard<std::mutex> lock(mutex);
  auto it = resolved.find(face);
  if (it == resolved.end()) it = resolved.emplace(face, Resolve(face)).first;
  return it->second;
}

}  // namespace orvane::platform
