// The setup flow's parts in the test process: the install checks with an
// injected system, the worker's notification receivers and its retry view,
// the client parameters, the package name, the exit statuses and the
// windowless progress lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <mutex>
#include <vector>

#include "flow/ClientParams.h"
#include "flow/ConsoleProgress.h"
#include "flow/ExitStatus.h"
#include "flow/InstallChecks.h"
#include "flow/InstallWorker.h"
#include "flow/SetupFlow.h"
#include "flow/SetupState.h"
#include "flow/SetupView.h"
#include "core/StartupSettings.h"
#include "platform/Clock.h"
#include "platform/PathUtil.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempHome.h"

namespace orvane {
namespace {

// A view that records what it was asked to show; any thread.
class RecordingView : public SetupView {
 public:
  // Each override turns its call into one text event, so tests can compare whole sequences; the
  // retry test expects "view 3" for each failed attempt.
  void UpdateCtrlStatus(int view) override { Add("view " + std::to_string(view)); }
  void OnProgress() override {}
  void UpdateUninstallStatus(int display) override { Add("uninstall " + std::to_string(display)); }
  void ShowSystemMessage(const std::string& caption, const std::string& text) override { Add(caption + ": " + text); }
  void ShowSkinMessage(const std::string& title, const std::string& text, const std::string&) override {
    Add(title + ": " + text);
  }
  void RequestClose() override { Add("close"); }

  // Returns a copy taken under the lock, so a test can read while the worker thread may still be
  // adding events.
  std::vector<std::string> Events() {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  // Every recording override goes through here, and the mutex orders calls from the worker's
  // thread and the test thread.
  void Add(const std::string& event) {
    std::lock_guard lock(mutex_);
    events_.push_back(event);
  }
  std::mutex mutex_;
  std::vector<std::string> events_;
};

// Gives the key name "Orvane" both to the state's header and to the marker written into the "ours"
// folder, so the folder check sees a matching key.
PackageHeader OurHeader() {
  PackageHeader header;
  header.SetKeyName("Orvane");
  return header;
}

// The rows show what is accepted. Surrounding spaces are trimmed, "." and ".." segments and
// doubled slashes collapse, and a trailing slash goes. Relative paths, another user's "~name",
// empty text and blank text give nothing.
TEST(AbsoluteInstallFolderTest, TypedPathsBecomeAbsoluteOrNothing) {
  test::TempHome home;
  const struct {
    const char* typed;
    std::optional<std::string> expected;  // "~" stands for the home folder
  } rows[] = {
      {"~", "~"},
      {"~/", "~"},
      {"~/Apps", "~/Apps"},
      {"  ~/Apps/Orvane/  ", "~/Apps/Orvane"},
      {"/opt/./Lumtar/../Lumtar//Orvane", "/opt/Lumtar/Orvane"},
      {"/", "/"},
      {"Apps", std::nullopt},
      {"./Apps", std::nullopt},
      {"../Apps", std::nullopt},
      {"~someone/Apps", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
  };
  for (const auto& row : rows) {
    std::optional<std::string> expected = row.expected;
    // Expands the row's "~" with the temporary home: "~/Apps" becomes home + "/Apps", since
    // substr(1) keeps the slash.
    if (expected && expected->front() == '~') expected = home.Home() + expected->substr(1);
    EXPECT_EQ(AbsoluteInstallFolder(row.typed), expected) << "\"" << row.typed << "\"";
  }
}

// One case of RunInstallChecks: the simulated system, the free space it reports, how the target
// folder is prepared, and the code expected back.
struct CheckRow {
  const char* name;
  bool x64Product;
  bool system64;
  bool supported;
  std::uint64_t freeMB;
  const char* folderSetup;  // "", "foreign", "ours", "empty"
  int expected;
};

// The rows show the order of the checks. A 64-bit product on a 32-bit system gives 32 even with a
// foreign folder. Then come system support (29), free space (31, which needs more than 256 MB),
// and the folder (30).
TEST(InstallChecksTest, TableOfChecks) {
  const CheckRow rows[] = {
      {"64-bit product on a 32-bit system, before any path check", true, false, true, 9999, "foreign", 32},
      {"32-bit product on a 32-bit system", false, false, true, 9999, "", 0},
      {"system too old", true, true, false, 9999, "", 29},
      {"256 MB free is refused", true, true, true, 256, "", 31},
      {"257 MB free passes", true, true, true, 257, "", 0},
      {"a folder holding someone's files", true, true, true, 9999, "foreign", 30},
      {"an installation of ours is fine", true, true, true, 9999, "ours", 0},
      {"an existing empty folder is fine", true, true, true, 9999, "empty", 0},
  };
  for (const CheckRow& row : rows) {
    test::TempHome home;
    const std::string folder = home.Path("target/Orvane");
    const std::string setup = row.folderSetup;
    if (setup == "foreign") test::WriteWholeFile(folder + "/thesis.txt", "years of work");
    // A marker with our key plus an old file makes a folder that is not empty but is recognised as
    // an earlier installation.
    if (setup == "ours") {
      const PackageHeader header = OurHeader();
      test::WriteWholeFile(folder + "/uninstall.exe.bin",
                           std::string(reinterpret_cast<const char*>(header.Bytes()), PackageHeader::kSize));
      test::WriteWholeFile(folder + "/old.dat", "old");
    }
    if (setup == "empty") {
      // Writing a file creates the folder, and removing the file leaves an existing empty folder.
      test::WriteWholeFile(folder + "/x", "");
      std::remove((folder + "/x").c_str());
    }
    SetupState state;
    state.x64mode.store(row.x64Product ? 1 : 0);
    state.SetHeader(OurHeader());
    state.SetInstallPath("/proposed");
    std::string queried;
    // The three callbacks stand for the system: whether it is 64-bit, whether it is supported, and
    // the free MB at a path. The last one records which path it was asked about.
    const InstallCheckSystem system{[&] { return row.system64; }, [&] { return row.supported; },
                                    [&](const std::string& path) {
                                      queried = path;
                                      return row.freeMB;
                                    }};
    EXPECT_EQ(RunInstallChecks(state, folder, system), row.expected) << row.name;
    // Codes 32 and 29 come before the space query and leave the proposed install path untouched.
    if (row.expected == 32 || row.expected == 29) {
      EXPECT_TRUE(queried.empty()) << row.name;
      EXPECT_EQ(state.InstallPath(), "/proposed") << row.name;
    }
    // On success the free space was measured for the folder itself, which then became the install
    // path, was flagged as changed and was created.
    if (row.expected == 0) {
      EXPECT_EQ(queried, folder) << row.name;
      EXPECT_EQ(state.InstallPath(), folder) << row.name;
      EXPECT_TRUE(state.pathChanged.load()) << row.name;
      EXPECT_TRUE(platform::PathIsFolder(folder)) << row.name;  // created when missing
    }
    // A refused foreign folder keeps its file's content.
    if (setup == "foreign") {
      EXPECT_EQ(test::ReadWholeFile(folder + "/thesis.txt"), "years of work") << row.name;
    }
  }
}

// A marker carrying another key name counts as foreign; the key comparison ignores case, and a
// missing folder is not foreign.
TEST(InstallChecksTest, MarkerOfAnotherProductIsForeign) {
  test::TempHome home;
  const std::string folder = home.Path("other");
  PackageHeader header;
  header.SetKeyName("Another");
  test::WriteWholeFile(folder + "/uninstall.exe.bin",
                       std::string(reinterpret_cast<const char*>(header.Bytes()), PackageHeader::kSize));
  EXPECT_TRUE(IsForeignNonEmptyFolder(folder, "Orvane"));
  EXPECT_FALSE(IsForeignNonEmptyFolder(folder, "another"));  // key names match without case
  EXPECT_FALSE(IsForeignNonEmptyFolder(home.Path("missing"), "Orvane"));
}

TEST(InstallWorkerTest, PackageFileName) {
  EXPECT_EQ(InstallWorker::PackageFileName("LumtarOrvane_x64", "1.0.0.3 official (05/11/2020)"),
            "LumtarOrvane_x64(1.0.0.3 ).exe");
  EXPECT_EQ(InstallWorker::PackageFileName("LumtarOrvane_x64", ""), "LumtarOrvane_x64.exe");
  EXPECT_EQ(InstallWorker::PackageFileName("A", "12345678"), "A.exe");  // 8 characters: no version part
}

TEST(InstallWorkerTest, NotificationReceivers) {
  // Runs the program clock 1000 times faster so the worker's pauses take no real time.
  platform::ScaledClock fast(1000);
  platform::ScopedProgramClock clock(fast);
  SetupState state;
  RecordingView view;
  InstallWorker worker(state, view, "");
  // 3000000000 / 4000000000 gives 75; both values lie beyond a 32-bit int. Code 7 does not end the
  // download, while code 5 ends it and marks the package as present.
  EXPECT_EQ(worker.OnDownloadNotify(3, 3000000000u, 4000000000L), 1);
  EXPECT_EQ(state.downloadPercent.load(), 75);  // unsigned value, double precision
  worker.OnDownloadNotify(7, 1, 0);
  EXPECT_FALSE(state.downloadEnded.load());
  worker.OnDownloadNotify(5, 0, 1);
  EXPECT_TRUE(state.downloadEnded.load());
  EXPECT_TRUE(state.downloadFinished.load());
  EXPECT_TRUE(state.packagePresent.load());

  // Progress is kept in tenths: 57 becomes 570. A negative value gives 0, and with code 3 the
  // value 1001 leaves it at 0 while 1000 is taken. Code 2 leaves installOk at 0 and code 1 sets
  // it. The whole sequence puts exactly one message on the view.
  worker.OnInstallNotify(100, 57, 0);
  EXPECT_EQ(state.installProgress.load(), 570);
  worker.OnInstallNotify(100, -3, 0);
  EXPECT_EQ(state.installProgress.load(), 0);
  worker.OnInstallNotify(3, 1001, 0);
  EXPECT_EQ(state.installProgress.load(), 0);
  worker.OnInstallNotify(3, 1000, 0);
  EXPECT_EQ(state.installProgress.load(), 1000);
  worker.OnInstallNotify(2, 10001, 0);
  EXPECT_EQ(state.installOk.load(), 0);
  worker.OnInstallNotify(1, 0, 0);
  EXPECT_EQ(state.installOk.load(), 1);
  EXPECT_EQ(view.Events(), std::vector<std::string>{"ERROR: Install Failed!"});
}

// The retry view shown when the embedded descriptor is missing leaves a live
// "Try Again": eInstall is 3, and a second attempt runs.
TEST(InstallWorkerTest, MissingEmbeddedDescriptorEndsInARetryViewThatWorks) {
  test::TempHome home;
  platform::ScaledClock fast(1000);
  platform::ScopedProgramClock clock(fast);
  test::LogCapture log;
  SetupState state;
  RecordingView view;
  InstallWorker worker(state, view, "");
  int lookups = 0;
  // Replaces the lookup of the embedded descriptor (id 501), always finding nothing. Counting the
  // calls proves that the second Start really runs again.
  worker.SetDescriptorLookup([&](int id) -> std::optional<std::string_view> {
    EXPECT_EQ(id, 501);
    ++lookups;
    return std::nullopt;
  });
  // Marks a run in progress before Start, as the flow does.
  state.eInstall.store(kStageWorking);
  worker.Start();
  worker.Join();
  EXPECT_EQ(state.eInstall.load(), kStageDownloadFailed);
  EXPECT_EQ(state.Outcome(), RunOutcome::DownloadFailed);
  // The same worker starts again after Join, as the retry view's button does.
  worker.Start();  // "Try Again"
  worker.Join();
  EXPECT_EQ(lookups, 2);
  EXPECT_EQ(view.Events(), (std::vector<std::string>{"view 3", "view 3"}));
  EXPECT_EQ(log.Count("SetupDlg::DoInstall : the embedded descriptor is missing."), 2);
}

TEST(ClientParamsTest, InsertedAfterTheQuestionMarkOrAppended) {
  const std::string id = "00-11-22-33-44-55";
  const std::string encoded = "MDAtMTEtMjItMzMtNDQtNTU=";
  // Without a query the parameter is appended after a new "?"; with one it is inserted right after
  // the "?" and joined to the old parameters by "&".
  EXPECT_EQ(AddClientParamsFor("http://h/page.htm", id), "http://h/page.htm?client_m=" + encoded);
  EXPECT_EQ(AddClientParamsFor("http://h/page.htm?ad=1&v=2", id),
            "http://h/page.htm?client_m=" + encoded + "&ad=1&v=2");
}

TEST(ExitStatusTest, OneStatusPerFailureClass) {
  // The two success outcomes give 0, each failure class has its own constant, and an outcome of
  // None gives the incomplete status.
  EXPECT_EQ(ExitStatusOf(RunOutcome::Installed), 0);
  EXPECT_EQ(ExitStatusOf(RunOutcome::Uninstalled), 0);
  EXPECT_EQ(ExitStatusOf(RunOutcome::ChecksFailed), kExitInstallChecks);
  EXPECT_EQ(ExitStatusOf(RunOutcome::DownloadFailed), kExitDownload);
  EXPECT_EQ(ExitStatusOf(RunOutcome::InstallFailed), kExitInstall);
  EXPECT_EQ(ExitStatusOf(RunOutcome::UninstallFailed), kExitUninstall);
  EXPECT_EQ(ExitStatusOf(RunOutcome::None), kExitIncomplete);
}

// Captures everything a ConsoleProgress writes into a memory buffer, then returns it as a string
// and frees the buffer.
std::string ProgressOutput(bool terminal, const std::vector<int>& percents) {
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* out = ::open_memstream(&text, &size);
  {
    ConsoleProgress progress(out, terminal);
    for (int percent : percents) progress.Update("download", percent, "D " + std::to_string(percent));
    progress.Update("install", 0, "I 0");
    progress.Line("done");
  }
  std::fclose(out);
  std::string result(text, size);
  std::free(text);
  return result;
}

TEST(ConsoleProgressTest, PlainLinePerTenPercentStepOrOneLineInPlace) {
  // Without a terminal a line is printed each time a new ten-percent step is reached: 0, 10, 37
  // (past 30) and 100 once. A new label prints its first value.
  EXPECT_EQ(ProgressOutput(false, {0, 3, 9, 10, 15, 37, 100, 100}), "D 0\nD 10\nD 37\nD 100\nI 0\ndone\n");
  // On a terminal each change rewrites one line in place ("\r" then erase to its end), and a
  // repeated 0 is skipped. A new label or a plain Line first ends the in-place line with "\n".
  EXPECT_EQ(ProgressOutput(true, {0, 0, 5}), "\rD 0\033[K\rD 5\033[K\n\rI 0\033[K\ndone\n");
}

}  // namespace
}  // namespace orvane
