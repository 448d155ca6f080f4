/*
 * Drives LanguageService end to end: choosing a text table from a numeric language id, from the
 * LC_ALL locale when the id is 0, or from a debug ini under the temporary home, and logging the
 * choice. It also checks per-id fallback to English, product-name substitution, the per-language
 * layout widths and ReplaceAll. LoadLanguage must come before any text is read; until then every
 * lookup gives "UnKnow". Expected texts come from the English table itself, so the concurrency
 * check needs no copied strings.
 */
#include "core/LanguageService.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "core/ProductConstants.h"
#include "tests/support/TempHome.h"
#include "tests/support/LogCapture.h"

namespace orvane {
namespace {

// Scans the English table linearly and gives nullptr for an id it lacks; it is the reference the
// concurrent callers compare against.
const char* EnglishText(std::int32_t id) {
  for (const TextEntry& row : EnglishTexts()) {
    if (row.id == id) return row.text;
  }
  return nullptr;
}

// Applies the same placeholder substitution that the service applies, so table text can be
// compared with GetText output.
std::string Expand(const char* text, const std::string& name = kProductFullName) {
  return ReplaceAll(text, kProductNamePlaceholder, name);
}

// Members are built in declaration order, so the temporary home and log capture exist before the
// service and are torn down after it.
class LanguageServiceTest : public ::testing::Test {
 protected:
  test::TempHome home;
  test::LogCapture log;
  LanguageService service;
};

struct ChoiceCase {
  std::uint16_t languageId;
  const char* text0;  // what id 0 shows
  const char* logLine;
  const char* name;
};

// gtest prints a failing parameter through this; uint16_t streams as a number, so 0x0407 shows as
// langid_1031.
void PrintTo(const ChoiceCase& row, std::ostream* out) { *out << "langid_" << row.languageId; }

class LanguageChoiceTest : public LanguageServiceTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(LanguageChoiceTest, ChoosesTableLogLineAndName) {
  const ChoiceCase& row = GetParam();
  EXPECT_TRUE(service.LoadLanguage(kProductFullName, row.languageId));
  EXPECT_EQ(service.GetText(0), row.text0);
  EXPECT_EQ(service.GetLanguageName(), row.name);
  // The log line carries the id in decimal, for example 0x0C07 appears as 3079.
  EXPECT_TRUE(test::LogCapture::HasLine(row.logLine)) << "log has no line " << row.logLine;
}

// Several ids share one table: 0x0407 and 0x0C07 both give German, 0x0403 logs CATALA but is named
// Spanish, and 0x041A and 0x0002 fall to English.
INSTANTIATE_TEST_SUITE_P(
    LanguageIds, LanguageChoiceTest,
    ::testing::Values(
        ChoiceCase{0x0407, "Installieren", "Language is DE(DeGuo), id = 1031", "German"},
        ChoiceCase{0x0C07, "Installieren", "Language is DE(DeGuo), id = 3079", "German"},
        ChoiceCase{0x0804, "快速安装", "Language is CHS(JianTi), id = 2052", "Chinese(Simplified)"},
        ChoiceCase{0x0404, "快速安裝", "Language is ZH(FanTi), id = 1028", "Chinese(Traditional)"},
        ChoiceCase{0x0C04, "快速安裝", "Language is ZH(FanTi), id = 3076", "Chinese(Traditional)"},
        ChoiceCase{0x1004, "快速安裝", "Language is ZH(FanTi), id = 4100", "Chinese(Traditional)"},
        ChoiceCase{0x0403, "Instalar", "Language is CATALA(XiBanYa), id = 1027", "Spanish"},
        ChoiceCase{0x0C0A, "Instalar", "Language is SPANISH(XiBanYa), id = 3082", "Spanish"},
        ChoiceCase{0x0409, "Click to Install", "Language is EN, id = 1033", "English"},
        ChoiceCase{0x041A, "Click to Install", "Language is EN, id = 1050", "English"},
        ChoiceCase{0x0002, "Click to Install", "Language is EN, id = 2", "English"},
        ChoiceCase{0x040C, "Cliquez pour installer", "Language is FR(FaGuo), id = 1036", "French"},
        ChoiceCase{0x0411, "インストール", "Language is JP(RiBen), id = 1041", "Japanese"},
        ChoiceCase{0x0414, "Installer", "Language is NO(NuoWei), id = 1044", "Norwegian"},
        ChoiceCase{0x0416, "Instalar", "Language is PT(PuTaoYa), id = 1046", "Portuguese"},
        ChoiceCase{0x0419, "Установить", "Language is RU(ErLuoSi), id = 1049", "Russian"},
        ChoiceCase{0x041D, "Installera", "Language is SVE(RuiDian), id = 1053", "Swedish"}));

TEST_F(LanguageServiceTest, ZeroTakesTheSystemLanguage) {
  // With id 0 the locale decides; de_AT logs 3079, the same as passing 0x0C07.
  home.SetEnv("LC_ALL", "de_AT.UTF-8");
  service.LoadLanguage(kProductFullName, 0);
  EXPECT_EQ(service.GetText(0), "Installieren");
  EXPECT_TRUE(test::LogCapture::HasLine("Language is DE(DeGuo), id = 3079"));
}

TEST_F(LanguageServiceTest, DebugSettingOverridesTheLanguageButNotTheSystemCheck) {
  home.SetEnv("LC_ALL", "de_DE.UTF-8");
  // The ini's setup_test_language wins over the id passed in, so 0x0407 loads Japanese (1041).
  test::WriteWholeFile(home.Home() + "/Documents/LumDebugConfig.ini", "[root]\nsetup_test_language=1041\n");
  service.LoadLanguage(kProductFullName, 0x0407);
  EXPECT_EQ(service.GetText(0), "インストール");
  EXPECT_EQ(service.GetLanguageName(), "Japanese");
  EXPECT_TRUE(test::LogCapture::HasLine("Language is JP(RiBen), id = 1041"));
  // IsJapaneseSystem still reads the locale rather than the loaded language, and it follows a
  // changed LC_ALL without any reload.
  EXPECT_FALSE(IsJapaneseSystem());

  home.SetEnv("LC_ALL", "ja_JP.UTF-8");
  EXPECT_TRUE(IsJapaneseSystem());
}

TEST_F(LanguageServiceTest, ZeroDebugSettingLeavesTheSystemLanguage) {
  home.SetEnv("LC_ALL", "fr_FR.UTF-8");
  // A setting of 0 does not override, so the fr_FR locale still picks French.
  test::WriteWholeFile(home.Home() + "/Documents/LumDebugConfig.ini", "[root]\nsetup_test_language=0\n");
  service.LoadLanguage(kProductFullName, 0);
  EXPECT_EQ(service.GetText(0), "Cliquez pour installer");
}

// Norwegian text runs only to id 49; ids 50 and 51 come from the English table.
TEST_F(LanguageServiceTest, NorwegianFallsBackToEnglishAfterId49) {
  service.LoadLanguage(kProductFullName, 0x0414);
  EXPECT_EQ(service.GetText(0), "Installer");
  EXPECT_EQ(service.GetText(1), "Tilpass");
  EXPECT_EQ(service.GetText(49), "Installasjonen starter automatisk om XXX sekunder.");
  EXPECT_EQ(service.GetText(50), "Downloading setup file...");
  EXPECT_EQ(service.GetText(51), "official");
}

// For ids 39 and 40 the later Portuguese rows replace the earlier ones, and 50 and 51 are
// translated, unlike Norwegian.
TEST_F(LanguageServiceTest, PortugueseLaterRowsWin) {
  service.LoadLanguage(kProductFullName, 0x0816);
  EXPECT_EQ(service.GetText(39),
            "Você precisa reiniciar o computador para instalar a nova versão. Tem certeza de que deseja continuar?");
  EXPECT_EQ(service.GetText(40), "Reiniciar agora");
  EXPECT_EQ(service.GetText(50), "Baixando arquivo de instalação...");
  EXPECT_EQ(service.GetText(51), "oficial");
}

TEST_F(LanguageServiceTest, UnknownIdsAndEmptyService) {
  // Before any load the service has no table, so texts are "UnKnow", widths are 0 and the name is
  // empty.
  EXPECT_EQ(service.GetText(0), "UnKnow");
  EXPECT_EQ(service.GetLayoutWidth(0), 0);
  EXPECT_EQ(service.GetLanguageName(), "");
  service.LoadLanguage(kProductFullName, 0x0409);
  // After loading, ids outside 0 to 53 still give "UnKnow", including negative ones.
  EXPECT_EQ(service.GetText(54), "UnKnow");
  EXPECT_EQ(service.GetText(-1), "UnKnow");
}

TEST_F(LanguageServiceTest, ProductNameIsPutInOnceAndEveryWhereItStands) {
  // The inserted name is not searched again, so a name that itself holds the placeholder stays
  // literal.
  service.LoadLanguage("My __PRODUCT_NAME__ App", 0x0409);
  EXPECT_EQ(service.GetText(9), "Start My __PRODUCT_NAME__ App");

  LanguageService japanese;
  japanese.LoadLanguage("Orv", 0x0411);
  // Both placeholders in Japanese text 13 are replaced; German text 9 has none, so the name does
  // not appear.
  EXPECT_EQ(japanese.GetText(13),
            "Orvが動作していることを検出しますので、インストールができません。Orvを終了した後「再試行」又は「強制退出」してください。");
  LanguageService german;
  german.LoadLanguage("Orv", 0x0407);
  EXPECT_EQ(german.GetText(9), "sofort starten");
}

// A null name gives "Demo" without being kept: the later "First" still takes effect, and after
// that "Second" is ignored.
TEST_F(LanguageServiceTest, KeepsTheFirstProductNameAndDefaultsToDemo) {
  service.LoadLanguage(nullptr, 0x0409);
  EXPECT_EQ(service.GetText(47), "Uninstall Demo");
  service.LoadLanguage("First", 0x0419);
  EXPECT_EQ(service.GetText(9), "Запустить First");
  service.LoadLanguage("Second", 0x0409);
  EXPECT_EQ(service.GetText(9), "Start First");
}

// A reload rebuilds the texts from English plus the new table, so Norwegian id 50 is English and
// not the earlier Russian.
TEST_F(LanguageServiceTest, ReloadingReappliesEnglishUnderTheNewTable) {
  service.LoadLanguage(kProductFullName, 0x0419);
  service.LoadLanguage(kProductFullName, 0x0414);
  EXPECT_EQ(service.GetText(50), "Downloading setup file...");  // no Russian left over
  EXPECT_EQ(service.GetLanguageName(), "Norwegian");
}

struct WidthCase {
  std::uint16_t languageId;
  LayoutWidths widths;
};

void PrintTo(const WidthCase& row, std::ostream* out) { *out << "langid_" << row.languageId; }

class LanguageWidthTest : public LanguageServiceTest, public ::testing::WithParamInterface<WidthCase> {};

// Indices 0 to 5 take the active language's row; 6 and -1 are out of range and give 0.
TEST_P(LanguageWidthTest, ActiveRowFollowsTheLanguage) {
  service.LoadLanguage(kProductFullName, GetParam().languageId);
  for (int index = 0; index < 6; ++index) {
    EXPECT_EQ(service.GetLayoutWidth(index), GetParam().widths[static_cast<std::size_t>(index)]) << index;
  }
  EXPECT_EQ(service.GetLayoutWidth(6), 0);
  EXPECT_EQ(service.GetLayoutWidth(-1), 0);
}

// Each row lists widths 0 to 5, for example 0x0407 gives 105, 190, 105, 450, 180, 180.
INSTANTIATE_TEST_SUITE_P(LanguageRows, LanguageWidthTest,
                         ::testing::Values(WidthCase{0x0409, {75, 165, 55, 320, 240, 180}},
                                           WidthCase{0x0804, {52, 95, 52, 170, 180, 180}},
                                           WidthCase{0x0405, {90, 270, 90, 360, 300, 180}},
                                           WidthCase{0x0407, {105, 190, 105, 450, 180, 180}},
                                           WidthCase{0x0403, {80, 280, 80, 460, 180, 180}},
                                           WidthCase{0x0411, {52, 165, 52, 295, 320, 180}},
                                           WidthCase{0x0414, {65, 130, 75, 360, 200, 180}},
                                           WidthCase{0x0419, {88, 360, 143, 400, 180, 180}}));

TEST(LanguageWidthTest, IndexFiveIsTheSameInEveryLanguage) {
  // Walks every UiLanguage from English to Swedish as consecutive integer values.
  for (int value = static_cast<int>(UiLanguage::English); value <= static_cast<int>(UiLanguage::Swedish); ++value) {
    EXPECT_EQ(ProfileOf(static_cast<UiLanguage>(value)).widths[5], 180) << value;
  }
}

struct ReplaceCase {
  const char* text;
  const char* from;
  const char* to;
  const char* expected;
};

void PrintTo(const ReplaceCase& row, std::ostream* out) {
  *out << "'" << row.text << "' '" << row.from << "' to '" << row.to << "'";
}

class LanguageReplaceAllTest : public ::testing::TestWithParam<ReplaceCase> {};

// ReplaceAll returns a new string, and its hits are taken from the original text only.
TEST_P(LanguageReplaceAllTest, ReplacesEveryHitOnce) {
  const ReplaceCase& row = GetParam();
  EXPECT_EQ(ReplaceAll(row.text, row.from, row.to), row.expected);
}

// For "aaa" with "aa" the first hit covers indexes 0 to 1 and the search resumes at 2, leaving one
// "a" and giving "ba".
INSTANTIATE_TEST_SUITE_P(
    LanguageCases, LanguageReplaceAllTest,
    ::testing::Values(ReplaceCase{"in XXX seconds", "XXX", "30", "in 30 seconds"},
                      ReplaceCase{"a_b_c", "_", "__", "a__b__c"},     // replacement holds the search text
                      ReplaceCase{"xx", "x", "xyx", "xyxxyx"},        // never searched again
                      ReplaceCase{"aaa", "aa", "b", "ba"},            // hits do not overlap
                      ReplaceCase{"no hit", "XXX", "1", "no hit"},
                      ReplaceCase{"", "XXX", "1", ""},
                      ReplaceCase{"keep", "", "1", "keep"},           // empty search text changes nothing
                      ReplaceCase{"1.0.6 official", "official", "正式版", "1.0.6 正式版"}));

TEST_F(LanguageServiceTest, ConcurrentCallersGetWholeTexts) {
  service.LoadLanguage(kProductFullName, 0x0409);
  std::vector<std::thread> threads;
  std::vector<int> wrong(4, 0);
  // Four threads each make 500 calls, cycling ids 0 to 51 from different starting points.
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 500; ++round) {
        const std::int32_t id = (round + t) % 52;
        // Each thread writes only its own slot of wrong, so the counters need no lock.
        if (service.GetText(id) != Expand(EnglishText(id))) ++wrong[static_cast<std::size_t>(t)];
      }
    });
  }
  // Joining before reading makes every thread's counts visible to the checks.
  for (auto& thread : threads) thread.join();
  for (int count : wrong) EXPECT_EQ(count, 0);
}

}  // namespace
}  // namespace orvane
