/*
 * Exercises the installer's startup layer at two levels. In-process tests cover the Documents path
 * helper, the test-mode flag read from an ini file, the 64-bit check and how ParseCommandLine
 * fills StartupSettings. Process tests launch the built installer through RunInstaller under a
 * throwaway HOME. Their log is then split by Runs into one block per run, with time prefixes
 * zeroed, so whole blocks can be compared with kRunBlock.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "core/Startup.h"
#include "platform/PathUtil.h"
#include "tests/support/TempHome.h"

namespace orvane {
namespace {

// The third argument decides whether missing folders are made. With false, only the joined path
// comes back and nothing is created on disk.
TEST(StartupTest, DocumentsPathCreatesFoldersOnlyWhenAsked) {
  test::TempHome home;
  EXPECT_EQ(GetDocumentsPath("Lumtar/Orvane/Log/", "install.log", false),
            home.Home() + "/Documents/Lumtar/Orvane/Log/install.log");
  EXPECT_FALSE(platform::PathFileExists(home.Home() + "/Documents"));
  EXPECT_EQ(GetDocumentsPath("", "LumDebugConfig.ini", true), home.Home() + "/Documents/LumDebugConfig.ini");
  // A null file name still creates the folder chain. The result is ignored; only the folder's
  // existence is checked.
  GetDocumentsPath("Lumtar/Orvane/Log/", nullptr, true);
  EXPECT_TRUE(platform::PathIsFolder(home.Home() + "/Documents/Lumtar/Orvane/Log"));
}

// The ini sits in the temporary HOME's Documents folder, so every case starts from a missing file.
TEST(StartupTest, TestModeNeedsExactlyOneAndThenStays) {
  test::TempHome home;
  const std::string ini = home.Home() + "/Documents/LumDebugConfig.ini";
  EXPECT_FALSE(IsTestMode());  // no file
  test::WriteWholeFile(ini, "[root]\nsetup_test_mode=2\n");
  // Only the value 1 turns test mode on; 2 does not.
  EXPECT_FALSE(IsTestMode());
  test::WriteWholeFile(ini, "[ROOT]\nSetup_Test_Mode = 1\n");
  // Section and key match regardless of case, and spaces around '=' are accepted.
  EXPECT_TRUE(IsTestMode());
  test::WriteWholeFile(ini, "[root]\nsetup_test_mode=0\n");
  // After one true answer the file is not consulted again, so writing 0 has no effect within this
  // process.
  EXPECT_TRUE(IsTestMode());  // once on, on for the rest of the run
}

TEST(StartupTest, SixtyFourBitOnThisMachine) {
#if defined(__x86_64__)
  EXPECT_TRUE(Is64BitSystem());
#else
  GTEST_SKIP() << "not an x86_64 machine";
#endif
}

// One row per argument list: the settings ParseCommandLine should leave behind and the action it
// should return.
struct SwitchCase {
  std::vector<std::string> args;
  int silent;
  int runMode;
  std::string startPath;
  std::string installDir;
  std::string descriptor;
  std::string statsHost;
  bool headless;
  CommandLineAction action;
};

TEST(StartupTest, SwitchesFillTheSettings) {
  const std::string self = "/opt/x/orvane-setup";
  // With --uninstall and no file, startPath falls back to self; a following path is taken as the
  // file. A program named uninstall.exe gets run mode 1 with no switch at all. Unknown switches
  // and a trailing --dir with no value are skipped. --help still leaves silent at 1 from the
  // earlier switch.
  const SwitchCase cases[] = {
      {{"orvane-setup"}, 0, 0, "", "", "", "", false, CommandLineAction::Run},
      {{"orvane-setup", "--silent"}, 1, 0, "", "", "", "", false, CommandLineAction::Run},
      {{"orvane-setup", "/silent"}, 1, 0, "", "", "", "", false, CommandLineAction::Run},
      {{"orvane-setup", "--uninstall"}, 0, 1, self, "", "", "", false, CommandLineAction::Run},
      {{"orvane-setup", "--uninstall", "/opt/p/a.exe", "--silent"}, 1, 1, "/opt/p/a.exe", "", "", "", false,
       CommandLineAction::Run},
      {{"orvane-setup", "--uninstall", "--headless"}, 0, 1, self, "", "", "", true, CommandLineAction::Run},
      {{"/opt/p/uninstall.exe"}, 0, 1, self, "", "", "", false, CommandLineAction::Run},
      {{"orvane-setup", "--dir", "/tmp/x", "--descriptor", "http://h/d.xml", "--stats-host", "h:81"}, 0, 0, "",
       "/tmp/x", "http://h/d.xml", "h:81", false, CommandLineAction::Run},
      {{"orvane-setup", "--bogus", "-x", "whatever", "/S", "--dir"}, 0, 0, "", "", "", "", false,
       CommandLineAction::Run},
      {{"orvane-setup", "--silent", "--help"}, 1, 0, "", "", "", "", false, CommandLineAction::ShowHelp},
      {{"orvane-setup", "--version"}, 0, 0, "", "", "", "", false, CommandLineAction::ShowVersion},
  };
  for (const auto& c : cases) {
    // A fresh StartupSettings per row keeps one row's values from leaking into the next.
    StartupSettings settings;
    const CommandLineAction action = ParseCommandLine(c.args, self, settings);
    // The printed argument list tags each failure with the row it came from.
    const std::string where = ::testing::PrintToString(c.args);
    EXPECT_EQ(action, c.action) << where;
    EXPECT_EQ(settings.silent, c.silent) << where;
    EXPECT_EQ(settings.runMode, c.runMode) << where;
    EXPECT_EQ(settings.startPath, c.startPath) << where;
    EXPECT_EQ(settings.installDir, c.installDir) << where;
    EXPECT_EQ(settings.descriptorSource, c.descriptor) << where;
    EXPECT_EQ(settings.statsHost, c.statsHost) << where;
    EXPECT_EQ(settings.headless, c.headless) << where;
  }
}

// Runs the installer binary with a temporary HOME and returns its exit status.
// The runs are silent installs from a descriptor file that does not exist, so
// they end at once; the statistics host is a closed loopback port and the
// program clock runs fast, so the report retries take no real time.
int RunInstaller(const test::TempHome& home, const std::string& args, std::string* output = nullptr) {
  // The display variables are removed so the binary cannot reach a desktop session. The clock
  // scale speeds up the program's timers. Stderr is merged into the captured text.
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY ORVANE_TEST_CLOCK_SCALE=1000 HOME='" + home.Home() +
                              "' '" + std::string(ORVANE_BINARY_DIR) + "/orvane-setup' " + args + " 2>&1";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  char buffer[512];
  std::string text;
  while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, got);
  // pclose gives a wait status, not an exit code. A run ended by a signal maps to -1 below.
  const int status = ::pclose(pipe);
  if (output != nullptr) *output = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Port 9 on loopback is expected to be closed, so the statistics report fails at once. The unknown
// switch checks that an unrecognised argument does not stop the run.
std::string QuickRun(const test::TempHome& home) {
  return "--silent --headless --unknown-switch --descriptor '" + home.Path("missing.xml") +
         "' --stats-host 127.0.0.1:9";
}

// The expected start of every run once Runs has zeroed the time prefixes.
const char* const kRunBlock =
    "\n\n----------------------------------------\n"
    "00:00:00 : Init Log OK.\n"
    "00:00:00 : Setup Init. Version 1.0.6.0\n"
    "00:00:00 : System Mode : x64\n";

// The log's runs, each from its separator on, with the time prefixes taken out
// (the runs use the fast program clock, so their times say nothing).
std::vector<std::string> Runs(std::string log) {
  std::string plain;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t mark = line.find(" : ");
    // This matches a time prefix of any hour width. In "100:00:00 : x" the mark is at 9, with ':'
    // at 6 and at 3, so the line becomes "00:00:00 : x". Lines whose " : " is not preceded by that
    // pattern are kept as they are.
    if (mark != std::string::npos && mark >= 8 && line[mark - 3] == ':' && line[mark - 6] == ':') {
      line = "00:00:00" + line.substr(mark);
    }
    plain += line + "\n";
  }
  log = plain;
  std::vector<std::string> runs;
  const std::string separator = "\n\n----------------------------------------\n";
  // Each run spans from one separator up to the next. Searching from at + 1 skips the separator
  // just found, and the last run extends to the end of the log.
  for (std::size_t at = log.find(separator); at != std::string::npos;) {
    const std::size_t next = log.find(separator, at + 1);
    runs.push_back(log.substr(at, next == std::string::npos ? std::string::npos : next - at));
    at = next;
  }
  return runs;
}

TEST(StartupTest, HeadlessRunWritesTheStartupLines) {
  test::TempHome home;
  // Status 3 is the one the help text lists for a failed download; the missing descriptor makes
  // the run end there.
  ASSERT_EQ(RunInstaller(home, QuickRun(home)), 3);
  const auto runs = Runs(test::ReadWholeFile(home.Home() + "/Documents/Lumtar/Orvane/Log/install.log"));
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].rfind(kRunBlock, 0), 0u) << runs[0];
  EXPECT_EQ(runs[0].find("Test Mode"), std::string::npos);
  // The last ten characters must be the closing line, so the run ended normally rather than
  // stopping partway.
  EXPECT_EQ(runs[0].substr(runs[0].size() - 10), "Exit app.\n");
}

TEST(StartupTest, TestModeAddsItsLineAndRunsAppend) {
  test::TempHome home;
  test::WriteWholeFile(home.Home() + "/Documents/LumDebugConfig.ini", "[root]\nsetup_test_mode=1\n");
  // Two runs into the same HOME must append to one log, giving two blocks.
  ASSERT_EQ(RunInstaller(home, QuickRun(home)), 3);
  ASSERT_EQ(RunInstaller(home, QuickRun(home)), 3);
  const auto runs = Runs(test::ReadWholeFile(home.Home() + "/Documents/Lumtar/Orvane/Log/install.log"));
  ASSERT_EQ(runs.size(), 2u);
  for (const std::string& run : runs) {
    // With the ini present, the test-mode line follows the startup lines directly, then a blank
    // line.
    EXPECT_EQ(run.rfind(std::string(kRunBlock) + "00:00:00 : Test Mode : true\n\n", 0), 0u) << run;
    EXPECT_EQ(run.substr(run.size() - 10), "Exit app.\n");
  }
}

// --version and --help print to the output and exit 0 before any log folder is created.
TEST(StartupTest, VersionAndHelpPrintAndWriteNoLog) {
  test::TempHome home;
  std::string output;
  ASSERT_EQ(RunInstaller(home, "--version", &output), 0);
  EXPECT_EQ(output, "1.0.6.0\n");
  ASSERT_EQ(RunInstaller(home, "--help", &output), 0);
  EXPECT_NE(output.find("--uninstall [FILE]"), std::string::npos);
  EXPECT_NE(output.find("3 the download failed"), std::string::npos);
  EXPECT_FALSE(platform::PathFileExists(home.Home() + "/Documents/Lumtar"));
}

}  // namespace
}  // namespace orvane
