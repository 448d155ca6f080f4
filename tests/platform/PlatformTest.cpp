/*
 * Checks the platform layer's path helpers, folder lookup, INI reading, clocks, locale ids and
 * compiled-in resources. Most tests first build a test::TempHome, whose environment variables
 * (HOME, XDG variables, the sysroot, locale variables) the folder and language functions read on
 * each call. A test can therefore change a variable and query again in the same scope. The clock
 * tests swap the tick source or the program clock and put the default back before returning, so
 * later tests see the system clock again.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "platform/Clock.h"
#include "platform/DesktopUser.h"
#include "platform/IniReader.h"
#include "platform/KnownFolders.h"
#include "platform/PathUtil.h"
#include "platform/Resources.h"
#include "platform/SystemInfo.h"
#include "tests/support/TempHome.h"

namespace orvane::platform {
namespace {

TEST(PlatformTest, PathHelpers) {
  struct Case {
    std::string base, tail, joined;
  };
  // The cases show the joining rules: a trailing slash on the base or a leading slash on the tail
  // still gives one separator, and an empty side returns the other side unchanged.
  for (const Case& c : {Case{"/a", "b", "/a/b"}, Case{"/a/", "b", "/a/b"}, Case{"/a", "/b/c", "/a/b/c"},
                        Case{"/a", "", "/a"}, Case{"", "b", "b"}}) {
    EXPECT_EQ(PathAppend(c.base, c.tail), c.joined) << c.base << " + " << c.tail;
  }
  EXPECT_EQ(PathRemoveFileSpec("/a/b/c.exe"), "/a/b");
  // A trailing slash is dropped before the last part is removed, so "/a/b/" gives "/a" and not
  // "/a/b". A single top-level part leaves "/", and a bare name with no slash leaves an empty
  // string.
  EXPECT_EQ(PathRemoveFileSpec("/a/b/"), "/a");
  EXPECT_EQ(PathRemoveFileSpec("/a"), "/");
  EXPECT_EQ(PathRemoveFileSpec("a"), "");
  EXPECT_EQ(PathFileName("/a/b/c.exe"), "c.exe");
  // CharacterCount counts encoded characters, not bytes: these six bytes give 2.
  EXPECT_EQ(CharacterCount("\xE6\x97\xA5\xE6\x9C\xAC"), 2u);
}

TEST(PlatformTest, FoldersFollowHomeXdgAndSysroot) {
  test::TempHome home;
  const std::string h = home.Home();
  EXPECT_EQ(HomeFolder(), h);
  EXPECT_EQ(DocumentsFolder(), h + "/Documents");
  EXPECT_EQ(DownloadsFolder(), h + "/Downloads");
  EXPECT_EQ(AppDataFolder(), h + "/.config");
  EXPECT_EQ(DesktopFolder(), h + "/Desktop");
  EXPECT_EQ(UserStartMenuFolder(), h + "/.local/share/applications");
  EXPECT_EQ(UserStoreFile(), h + "/.config/lumtar-setup/user.reg");
  // A sysroot selects the machine-wide places below it.
  EXPECT_TRUE(UsesMachineWidePlaces());
  EXPECT_EQ(ProgramFilesFolder(), home.SysRoot() + "/opt");
  EXPECT_EQ(CommonStartMenuFolder(), home.SysRoot() + "/usr/share/applications");
  EXPECT_EQ(MachineStoreFile(), home.SysRoot() + "/var/lib/lumtar-setup/machine.reg");
  // TempFolder resolves to the tmp folder inside the TempHome, not to a folder below the sysroot.
  EXPECT_EQ(TempFolder(), home.Path("tmp"));

  // From here XDG_CONFIG_HOME moves both the user-dirs.dirs file that is read and the config-based
  // paths such as the user store. XDG_DATA_HOME moves the applications folder.
  home.SetEnv("XDG_CONFIG_HOME", home.Path("cfg"));
  home.SetEnv("XDG_DATA_HOME", home.Path("data"));
  test::WriteWholeFile(home.Path("cfg/user-dirs.dirs"),
                       "# written by xdg-user-dirs-update\n"
                       "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                       "XDG_DOCUMENTS_DIR=\"$HOME/Papers/Dokumente\"\n");
  EXPECT_EQ(DesktopFolder(), h + "/Schreibtisch");
  EXPECT_EQ(DocumentsFolder(), h + "/Papers/Dokumente");
  // Downloads has no entry in the file, yet it follows the Documents folder's parent:
  // Papers/Dokumente gives Papers/Downloads, so the default lands beside Documents rather than
  // directly in the home.
  EXPECT_EQ(DownloadsFolder(), h + "/Papers/Downloads");
  EXPECT_EQ(UserStartMenuFolder(), home.Path("data/applications"));
  EXPECT_EQ(UserStoreFile(), home.Path("cfg/lumtar-setup/user.reg"));
}

TEST(PlatformTest, WithoutSysrootAnOrdinaryUserGetsPerUserPlaces) {
  test::TempHome home;
  // Removing ORVANE_SYSROOT makes SysRoot "/". The effective user id alone then decides between
  // machine-wide and per-user places.
  home.UnsetEnv("ORVANE_SYSROOT");
  EXPECT_EQ(SysRoot(), "/");
  if (::geteuid() == 0) {
    EXPECT_TRUE(UsesMachineWidePlaces());
    EXPECT_EQ(ProgramFilesFolder(), "/opt");
    EXPECT_EQ(MachineStoreFile(), "/var/lib/lumtar-setup/machine.reg");
  } else {
    EXPECT_FALSE(UsesMachineWidePlaces());
    // A non-root user gets the machine-wide names mapped onto their own: program files go under
    // ~/.local/opt, and the common menu and machine store equal the user ones.
    EXPECT_EQ(ProgramFilesFolder(), home.Home() + "/.local/opt");
    EXPECT_EQ(CommonStartMenuFolder(), UserStartMenuFolder());
    EXPECT_EQ(MachineStoreFile(), UserStoreFile());
  }
}

TEST(PlatformTest, RootActingForDesktopUserUsesThatUsersHome) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  const passwd* nobody = ::getpwnam("nobody");
  const passwd* root = ::getpwuid(0);
  ASSERT_NE(nobody, nullptr);
  ASSERT_NE(root, nullptr);
  // getpwnam and getpwuid return pointers into static storage, so both home folders are copied
  // into strings before any other lookup can overwrite them.
  const std::string nobodyHome = nobody->pw_dir;
  const std::string rootHome = root->pw_dir;
  test::TempHome home;
  // SUDO_UID alone is not enough: ActsForDesktopUser also needs HOME to be root's own home, as the
  // two halves below show.
  home.SetEnv("SUDO_UID", std::to_string(nobody->pw_uid));
  // HOME pointed elsewhere (a test, the demo) is obeyed.
  EXPECT_FALSE(ActsForDesktopUser());
  EXPECT_EQ(HomeFolder(), home.Home());
  // HOME still root's own: the desktop user's places.
  home.SetEnv("HOME", rootHome);
  // While acting for the desktop user, an XDG_CONFIG_HOME pointing at root's config folder is not
  // obeyed, and AppDataFolder still gives that user's .config.
  home.SetEnv("XDG_CONFIG_HOME", "/root/.config");
  EXPECT_TRUE(ActsForDesktopUser());
  EXPECT_EQ(HomeFolder(), nobodyHome);
  EXPECT_EQ(DocumentsFolder(), nobodyHome + "/Documents");
  EXPECT_EQ(AppDataFolder(), nobodyHome + "/.config");
  ASSERT_TRUE(DesktopUserOfRoot());
  EXPECT_EQ(DesktopUserOfRoot()->uid, nobody->pw_uid);
}

TEST(PlatformTest, IniReaderReadsLikeProfileIntegers) {
  test::TempHome home;
  const std::string path = home.Path("settings.ini");
  // The file mixes upper and lower case in section and key names and has a trailing ";" comment, a
  // negative value, a non-number and an empty value.
  test::WriteWholeFile(path, "[Root]\nShow_Info_View=1\nsetup_test_language=1041 ; japanese\n"
                             "negative=-7\nword=abc\nempty=\n[other]\nkey=5\n");
  struct Case {
    const char* section;
    const char* key;
    int expected;
  };
  // Section and key match without regard to case. A value that is not a number gives 0, while an
  // empty value, a missing key or a missing section gives the caller's default of 42.
  for (const Case& c : {Case{"root", "show_info_view", 1}, Case{"ROOT", "setup_test_language", 1041},
                        Case{"root", "negative", -7}, Case{"root", "word", 0}, Case{"root", "empty", 42},
                        Case{"root", "missing", 42}, Case{"other", "key", 5}, Case{"none", "key", 42}}) {
    EXPECT_EQ(ReadIniInt(path, c.section, c.key, 42), c.expected) << c.section << "." << c.key;
  }
  // A missing file, and below it a file with an unclosed section header, both return the caller's
  // default.
  EXPECT_EQ(ReadIniInt(home.Path("missing.ini"), "root", "key", 3), 3);
  test::WriteWholeFile(path, "[root\nbroken");
  EXPECT_EQ(ReadIniInt(path, "root", "broken", 9), 9);
}

// A key written twice (or a section, or a line that is no key) does not make
// the file unreadable: the first value counts, as GetPrivateProfileInt reads it.
TEST(PlatformTest, IniReaderTakesTheFirstOfRepeatedKeys) {
  test::TempHome home;
  const std::string path = home.Path("LumDebugConfig.ini");
  struct Row {
    const char* text;
    const char* key;
    int expected;
  };
  // The rows cover a repeated key, a first spelling with different case and spaces around "="
  // (which wins with 3), a repeated section, a line with no "=", a byte-order mark with CRLF
  // endings, and a key found only in another section, which yields the default 42.
  const Row rows[] = {
      {"[root]\nsetup_test_mode=1\nsetup_test_mode=2\nshow_info_view=1\n", "setup_test_mode", 1},
      {"[root]\nsetup_test_mode=1\nsetup_test_mode=2\nshow_info_view=1\n", "show_info_view", 1},
      {"[root]\nSetup_Test_Mode = 3\nsetup_test_mode=4\n", "setup_test_mode", 3},
      {"[root]\nshow_info_view=1\n[root]\nshow_info_view=0\nsetup_test_language=1041\n", "show_info_view", 1},
      {"[root]\nshow_info_view=1\n[root]\nshow_info_view=0\nsetup_test_language=1041\n", "setup_test_language", 1041},
      {"[root]\nno key on this line\nsetup_test_mode=5\n", "setup_test_mode", 5},
      {"\xEF\xBB\xBF[root]\r\nsetup_test_mode=6\r\n", "setup_test_mode", 6},
      {"[other]\nsetup_test_mode=7\n[root]\nshow_info_view=1\n", "setup_test_mode", 42},
  };
  for (const Row& row : rows) {
    test::WriteWholeFile(path, row.text);
    EXPECT_EQ(ReadIniInt(path, "root", row.key, 42), row.expected) << row.text << row.key;
  }
}

// Replaces the system tick source so that GetTickCount32 returns this fixed value verbatim.
std::uint32_t FixedTick() { return 0xFFFFFFF0u; }

TEST(PlatformTest, TickSourceCanBeReplaced) {
  const std::uint32_t a = GetTickCount32();
  const std::uint32_t b = GetTickCount32();
  // The difference is cast back to 32 bits so that a counter wrapping between the two reads still
  // gives a small value.
  EXPECT_LE(static_cast<std::uint32_t>(b - a), 1000u);
  SetTickSource(&FixedTick);
  EXPECT_EQ(GetTickCount32(), 0xFFFFFFF0u);
  // Passing nullptr restores the system tick source; without it, later tests would read the fixed
  // value.
  SetTickSource(nullptr);
}

TEST(PlatformTest, ScaledClockRunsWaitsFast) {
  ScaledClock clock(1000, 5);
  // ScopedProgramClock installs the clock as ProgramClock for its lifetime, so SleepMs and
  // GetTickCount32 both run on scaled time. A 30000 ms sleep must advance the tick by at least
  // 30000 yet take under two real seconds.
  ScopedProgramClock scoped(clock);
  const auto before = std::chrono::steady_clock::now();
  const std::uint32_t start = GetTickCount32();
  SleepMs(30000);  // thirty seconds of the program clock
  const std::uint32_t elapsed = GetTickCount32() - start;
  EXPECT_GE(elapsed, 30000u);
  // The upper bound leaves room for real scheduling delays as seen through the scaled clock, while
  // still catching a clock that jumps far ahead.
  EXPECT_LT(elapsed, 60000u);
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2));
  EXPECT_EQ(&ProgramClock(), &clock);
}

TEST(PlatformTest, ScopedClockRestoresTheSystemClock) {
  {
    ScaledClock clock(10);
    ScopedProgramClock scoped(clock);
  }
  // Once the scope has closed, ProgramClock is again the SystemClock object, compared here by
  // address.
  EXPECT_EQ(&ProgramClock(), &SystemClock());
}

TEST(PlatformTest, LanguageIdsOfLocales) {
  struct Case {
    const char* locale;
    std::uint16_t id;
  };
  // The region picks the id where the code tells regions apart (de_DE versus de_AT, and the four
  // zh regions), while the encoding and the @ modifier are ignored. A region with no id of its own
  // falls back to the language's main one, so de_BE equals de_DE. C, POSIX and unknown locales all
  // give the same id as en_US.
  for (const Case& c : {Case{"de_DE.UTF-8", 0x0407}, Case{"de_AT.UTF-8", 0x0C07}, Case{"zh_CN.UTF-8", 0x0804},
                        Case{"zh_TW.UTF-8", 0x0404}, Case{"zh_HK", 0x0C04}, Case{"zh_SG.GB2312", 0x1004},
                        Case{"ca_ES.UTF-8@valencia", 0x0403}, Case{"en_US.UTF-8", 0x0409},
                        Case{"hr_HR.UTF-8", 0x041A}, Case{"ja_JP.UTF-8", 0x0411}, Case{"de_BE.UTF-8", 0x0407},
                        Case{"C", 0x0409}, Case{"POSIX", 0x0409}, Case{"xx_YY", 0x0409}}) {
    EXPECT_EQ(LanguageIdOfLocale(c.locale), c.id) << c.locale;
  }
  test::TempHome home;
  // SystemLanguageId checks LC_ALL, then LC_MESSAGES, then LANG. With LC_ALL unset, the
  // LC_MESSAGES locale wins over LANG; setting LC_ALL then overrides both.
  home.SetEnv("LANG", "fr_FR.UTF-8");
  home.SetEnv("LC_MESSAGES", "ja_JP.UTF-8");
  home.UnsetEnv("LC_ALL");
  EXPECT_EQ(SystemLanguageId(), 0x0411);
  home.SetEnv("LC_ALL", "ko_KR.UTF-8");
  EXPECT_EQ(SystemLanguageId(), 0x0412);
}

TEST(PlatformTest, ResourcesAreCompiledIn) {
  // Resources are looked up by type name and numeric id. The type matches without regard to case
  // but must be complete, so "tx" finds nothing.
  const auto text = FindResource("TXT", 504);
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*text, "1.0.0.3 official (05/11/2020)");
  EXPECT_TRUE(FindResource("txt", 503).has_value());
  EXPECT_FALSE(FindResource("txt", 9999).has_value());
  EXPECT_FALSE(FindResource("tx", 503).has_value());
}

}  // namespace
}  // namespace orvane::platform
