// The setup window as the controller of the run, on the headless window system
// with a fast program clock: the countdown and what stops it, "Try Again" after
// a failed download, the question before quitting the work, and the uninstall
// page driven by its buttons or by an unattended run.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "core/ProductConstants.h"
#include "core/StartupSettings.h"
#include "install/PackageHeader.h"
#include "install/UninstallEntry.h"
#include "platform/Clock.h"
#include "platform/KnownFolders.h"
#include "platform/PathUtil.h"
#include "platform/WindowSystem.h"
#include "platform/headless/HeadlessWindow.h"
#include "platform/headless/HeadlessWindowSystem.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempHome.h"
#include "tests/ui/OfflineSetup.h"
#include "core/LanguageService.h"
#include "ui/SetupDlg.h"

namespace orvane {
namespace {

using platform::HeadlessWindow;
using platform::HeadlessWindowSystem;

class SetupControllerTest : public ::testing::Test {
 protected:
  SetupControllerTest() { home.SetEnv("LC_ALL", "en_US.UTF-8"); }
  ~SetupControllerTest() override {
    if (window != nullptr && window->IsAlive()) {
      window->Destroy();
      system.ProcessPending();
    }
    dialog.reset();
  }

  void Open(bool unattended = false, InstallCheckSystem checks = InstallCheckSystem::Real()) {
    dialog = std::make_unique<SetupDlg>(std::move(checks));
    dialog->SetPaintThreadEnabled(false);
    dialog->SetUnattended(unattended);
    platform::DialogSpec spec;
    spec.clientSize = {SetupDlg::kDesignWidth, SetupDlg::kDesignHeight};
    window = static_cast<HeadlessWindow*>(system.CreateModeless(*dialog, spec));
    ASSERT_NE(window, nullptr);
    system.ProcessPending();
  }

  void Click(const CommonCtrl* control) {
    ASSERT_NE(control, nullptr);
    const CommonRect r = control->GetBounds();
    const platform::Point centre{r.left + r.width / 2, r.top + r.height / 2};
    window->InjectMouseMove(centre);
    window->InjectClick(centre);
    system.ProcessPending();
  }

  // Runs the window's loop until `done` holds; false after 20 s of real time.
  bool RunUntil(const std::function<bool()>& done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
      if (std::chrono::steady_clock::now() > limit) return false;
      system.RunFor(100);
    }
    return true;
  }

  const SetupControls& C() const { return dialog->Controls(); }
  SetupState& State() { return dialog->State(); }

  test::TempHome home;
  test::OfflineSetup offline{home};
  test::LogCapture log;
  platform::ScaledClock fastClock{200};
  platform::ScopedProgramClock clockScope{fastClock};
  HeadlessWindowSystem system;
  platform::ScopedWindowSystem scope{system};
  std::unique_ptr<SetupDlg> dialog;
  HeadlessWindow* window = nullptr;
};

// --- the countdown

TEST_F(SetupControllerTest, CountdownInstallsAtItsThirtyFirstTick) {
  Open();
  system.RunFor(25000);  // timers never fire early: at most 25 ticks so far
  EXPECT_FALSE(log.Contains("SetupDlg::OnBtnInstall"));
  EXPECT_FALSE(State().autoStarted.load());
  ASSERT_TRUE(RunUntil([&] { return State().autoStarted.load(); }));
  EXPECT_EQ(State().countdownSeconds.load(), -1);  // 30 down to 0 shown, the 31st tick installs
  EXPECT_EQ(log.Count("SetupDlg::OnBtnInstall, eInstall(0).\n"), 1);
  EXPECT_EQ(C().countdownLabel->GetCaption(), ReplaceAll(GetText(49), "XXX", "0"));
}

TEST_F(SetupControllerTest, OpeningThePanelStopsTheCountdownForGood) {
  Open();
  system.RunFor(3500);
  Click(C().customToggle);
  const int shown = State().countdownSeconds.load();
  EXPECT_FALSE(C().countdownLabel->IsVisible());
  Click(C().customToggle);  // closing the panel does not restart it
  system.RunFor(60000);
  EXPECT_EQ(State().countdownSeconds.load(), shown);
  EXPECT_FALSE(State().autoStarted.load());
  EXPECT_FALSE(log.Contains("SetupDlg::OnBtnInstall"));
}

// --- the install checks behind the main button

struct CheckRow {
  const char* name;
  bool system64;
  std::uint64_t freeMB;
  int refusedWith;  // text id, 0 when the install starts
  bool pathChecked;
};

TEST_F(SetupControllerTest, InstallChecksOnTheWindow) {
  const CheckRow rows[] = {
      {"256 MB free is refused", true, 256, 31, true},
      {"257 MB free installs", true, 257, 0, true},
      {"a 64-bit product on a 32-bit system, before any path check", false, 9999, 32, false},
  };
  for (const CheckRow& row : rows) {
    SCOPED_TRACE(row.name);
    log.Clear();
    InstallCheckSystem checks;
    checks.is64BitSystem = [&row] { return row.system64; };
    checks.isSupportedSystem = [] { return true; };
    checks.freeDiskMB = [&row](const std::string&) { return row.freeMB; };
    Open(false, checks);
    Click(C().mainButton);
    EXPECT_EQ(log.Contains("Install Path Info : "), row.pathChecked);
    if (row.refusedWith != 0) {
      EXPECT_TRUE(log.Contains("Install check : " + GetText(row.refusedWith)));
      EXPECT_EQ(State().eInstall.load(), kStageReady);
      EXPECT_TRUE(C().mainButton->IsVisible());  // the window stays as it was
    } else {
      EXPECT_TRUE(log.HasLine("OnBtnInstall(OnInstall)"));
      EXPECT_FALSE(C().customToggle->IsVisible());
      ASSERT_TRUE(RunUntil([&] { return !dialog->Flow().WorkerRunning(); }));
    }
    window->Destroy();
    system.ProcessPending();
    dialog.reset();
    window = nullptr;
  }
}

// --- a failed download and "Try Again"

TEST_F(SetupControllerTest, TryAgainStartsANewAttempt) {
  Open();
  Click(C().mainButton);
  ASSERT_TRUE(RunUntil([&] { return State().eInstall.load() == kStageDownloadFailed && !dialog->Flow().WorkerRunning(); }));
  EXPECT_EQ(C().mainButton->GetCaption(), GetText(14));
  EXPECT_TRUE(C().mainButton->IsVisible());
  EXPECT_EQ(log.Count("Url : "), 1);

  Click(C().mainButton);
  EXPECT_TRUE(log.HasLine("SetupDlg::OnBtnInstall, eInstall(3).\n"));
  ASSERT_TRUE(RunUntil([&] { return log.Count("Url : ") == 2 && !dialog->Flow().WorkerRunning(); }));
  EXPECT_EQ(State().eInstall.load(), kStageDownloadFailed);
  EXPECT_EQ(State().Outcome(), RunOutcome::DownloadFailed);
}

// The install animation's still picture hides the controls while the run works;
// coming late, after a failed download showed "Try Again", it leaves that view.
TEST_F(SetupControllerTest, LateStillPictureLeavesTheTryAgainView) {
  Open();
  const struct {
    int stage;
    int view;
    bool buttonAfter;
  } rows[] = {
      {kStageWorking, kViewInitial, false},
      {kStageDownloadFailed, kViewRetry, true},
      {kStageInstallFailed, kViewInstallFailed, true},
  };
  for (const auto& row : rows) {
    State().eInstall.store(row.stage);
    dialog->UpdateCtrlStatus(row.view);
    ASSERT_TRUE(C().mainButton->IsVisible()) << row.stage;
    dialog->ShowWorkingView();
    EXPECT_EQ(C().mainButton->IsVisible(), row.buttonAfter) << row.stage;
    EXPECT_EQ(C().closeButton->IsVisible(), row.buttonAfter) << row.stage;
  }
}

// --- the stored choices (cfg_flag of the uninstall entry) set the panel's boxes

TEST_F(SetupControllerTest, PanelBoxesStartFromTheStoredChoices) {
  const struct {
    std::uint32_t flags;
    bool desktop;
    bool join;
  } rows[] = {{2, false, true}, {1, true, false}, {0, false, false}, {3, true, true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.flags);
    WriteUninstallDword("Orvane", kSetupFlagValue, row.flags);
    Open();
    EXPECT_EQ(C().desktopCheck->GetCheck(), row.desktop);
    EXPECT_EQ(C().joinCheck->GetCheck(), row.join);
    EXPECT_EQ(State().desktopBoxChecked.load(), row.desktop);
    window->Destroy();
    system.ProcessPending();
    dialog.reset();
    window = nullptr;
  }
}

// --- a failed installation: its own view, then "Try Again" from the download

TEST_F(SetupControllerTest, FailedInstallShowsTheFailedViewAndTriesAgain) {
  Open();
  test::WriteWholeFile(home.Path("not-a-package.exe"), "no package header here");
  State().SetPackagePath(home.Path("not-a-package.exe"));
  Click(C().mainButton);
  // The worker's switch to the failed view reaches the window as a message: wait for the view too.
  ASSERT_TRUE(RunUntil([&] {
    return State().Outcome() == RunOutcome::InstallFailed && !dialog->Flow().WorkerRunning() &&
           C().mainButton->IsVisible() && C().mainButton->GetCaption() == GetText(14);
  }));
  EXPECT_EQ(State().eInstall.load(), kStageInstallFailed);
  // Never the finish page: the main button offers another attempt, the close button ends the run.
  EXPECT_TRUE(C().mainButton->IsVisible());
  EXPECT_EQ(C().mainButton->GetCaption(), GetText(14));
  EXPECT_TRUE(C().closeButton->IsVisible());
  EXPECT_NE(State().animationMode.load(), 3);
  EXPECT_TRUE(window->IsAlive());  // a person's run waits for their choice

  Click(C().mainButton);
  EXPECT_TRUE(log.HasLine("SetupDlg::OnBtnInstall, eInstall(4).\n"));
  // The next attempt starts from the download, which checks the package again.
  ASSERT_TRUE(RunUntil([&] { return log.Count("Url : ") == 1 && !dialog->Flow().WorkerRunning(); }));
  EXPECT_EQ(State().eInstall.load(), kStageDownloadFailed);
}

// --- the path box: "~" is the home folder, a relative path is refused

struct PathBoxRow {
  const char* typed;
  const char* expected;  // below the home; nullptr: refused as invalid (text 30)
};

TEST_F(SetupControllerTest, PathBoxPathsBecomeAbsoluteOrAreRefused) {
  const PathBoxRow rows[] = {
      {"~/Apps/Orvane", "/Apps/Orvane"},
      {"  ~/Apps/./Tools/../Orvane/ ", "/Apps/Orvane"},
      {"Apps/Orvane", nullptr},
      {"./Orvane", nullptr},
      {"~someone/Orvane", nullptr},
      {"", nullptr},
  };
  const std::string cwd = std::filesystem::current_path().string();
  for (const PathBoxRow& row : rows) {
    SCOPED_TRACE(row.typed);
    log.Clear();
    InstallCheckSystem checks = InstallCheckSystem::Real();
    checks.freeDiskMB = [](const std::string&) { return std::uint64_t{1}; };  // stops before any work
    Open(false, checks);
    Click(C().customToggle);
    C().pathEdit->SetText(row.typed);
    Click(C().mainButton);
    if (row.expected == nullptr) {
      EXPECT_TRUE(log.Contains("Install check : " + GetText(30)));
      EXPECT_FALSE(log.Contains("Install Path Info : "));
      EXPECT_NE(State().InstallPath().front(), '~');
      EXPECT_FALSE(platform::PathFileExists(cwd + "/Apps"));
    } else {
      const std::string absolute = home.Home() + row.expected;
      EXPECT_TRUE(log.HasLine("Install Path Info : " + absolute + " ."));
      EXPECT_EQ(State().InstallPath(), absolute);
      EXPECT_TRUE(platform::PathIsFolder(absolute));
    }
    window->Destroy();
    system.ProcessPending();
    dialog.reset();
    window = nullptr;
  }
}

// --- closing

struct QuitRow {
  const char* name;
  int stage;
  std::optional<int> answer;
  bool asked;
  bool closed;
};

TEST_F(SetupControllerTest, ClosingDuringTheWorkAsksFirst) {
  const QuitRow rows[] = {
      {"working, the person says No: the work goes on", kStageWorking, platform::mb::kIdNo, true, false},
      {"working, the person says Yes: the run closes", kStageWorking, platform::mb::kIdYes, true, true},
      {"working, unattended: the default button closes", kStageWorking, std::nullopt, true, true},
      {"before the work: no question", kStageReady, platform::mb::kIdNo, false, true},
      {"after a failed download: no question", kStageDownloadFailed, platform::mb::kIdNo, false, true},
  };
  for (const QuitRow& row : rows) {
    SCOPED_TRACE(row.name);
    Open();
    system.SetMessageBoxAnswer(row.answer);
    const std::size_t boxesBefore = system.MessageBoxCalls().size();
    dialog->SetInstallState(row.stage);
    Click(C().closeButton);
    const auto boxes = system.MessageBoxCalls();
    ASSERT_EQ(boxes.size() - boxesBefore, row.asked ? 1u : 0u);
    if (row.asked) {
      EXPECT_EQ(boxes.back().text, "Are you sure you want to quit Lumtar Orvane installation?");
      EXPECT_EQ(boxes.back().type & 0xFu, platform::mb::kYesNo);
    }
    EXPECT_EQ(State().closing.load(), row.closed);
    EXPECT_EQ(window->IsAlive(), !row.closed);
    if (window->IsAlive()) window->Destroy();
    system.ProcessPending();
    dialog.reset();
    window = nullptr;
  }
}

// --- the uninstall page

// An installation of ours in the test home whose product records its
// arguments, and a per-user data folder of the product.
class UninstallPageTest : public SetupControllerTest {
 protected:
  UninstallPageTest() {
    folder = home.Path("Apps/Orvane");
    ::mkdir(home.Path("Apps").c_str(), 0755);
    ::mkdir(folder.c_str(), 0755);
    PackageHeader header;
    header.SetKeyName("Orvane");
    std::ofstream(folder + "/uninstall.exe.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(header.Bytes()), PackageHeader::kSize);
    std::ofstream(folder + "/uninstall.exe") << "uninstaller";
    const std::string product = platform::PathAppend(folder, kMainExeNameX64);
    std::ofstream(product) << "#!/bin/sh\necho \"$@\" > '" << home.Path("product-args.txt") << "'\n";
    ::chmod(product.c_str(), 0755);
    userData = platform::PathAppend(platform::AppDataFolder(), ProductFolderPath());
    std::filesystem::create_directories(userData);
    std::ofstream(userData + "/settings.ini") << "[root]\n";
    StartupSettings& settings = MutableStartupSettings();
    settings.runMode = 1;
    settings.startPath = folder + "/uninstall.exe";
  }

  std::string ProductArgs() const {
    std::ifstream in(home.Path("product-args.txt"));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::string folder;
  std::string userData;
};

TEST_F(UninstallPageTest, KeepBoxClearedRemovesTheUserData) {
  Open();
  Click(C().keepConfigCheck);
  EXPECT_FALSE(C().keepConfigCheck->GetCheck());
  Click(C().uninstallButton);
  EXPECT_FALSE(C().uninstallButton->IsVisible());
  EXPECT_FALSE(C().closeButton->IsVisible());
  EXPECT_TRUE(C().uninstallProgress->IsVisible());
  EXPECT_EQ(C().keepConfigLabel->GetCaption(), GetText(25));
  ASSERT_TRUE(RunUntil([&] { return !dialog->Flow().WorkerRunning() && State().Outcome() != RunOutcome::None; }));

  EXPECT_EQ(ProductArgs(), "/full_uninstall\n");
  EXPECT_FALSE(platform::PathFileExists(folder));
  EXPECT_FALSE(platform::PathFileExists(userData));
  EXPECT_EQ(State().Outcome(), RunOutcome::Uninstalled);
  // The done display: the former cancel button finishes the run.
  EXPECT_EQ(C().uninstallQuestion->GetCaption(), GetText(26));
  EXPECT_FALSE(C().uninstallProgress->IsVisible());
  EXPECT_EQ(C().cancelButton->GetId(), kIdFinishButton);
  EXPECT_EQ(C().cancelButton->GetCaption(), GetText(27));
  EXPECT_TRUE(window->IsAlive());  // a person's run waits for the Finish button
  Click(C().cancelButton);
  EXPECT_FALSE(window->IsAlive());
}

// A folder that is no installation of ours: refused before the product is
// asked or ended, and the page says the uninstall failed (not "complete").
TEST_F(UninstallPageTest, RefusedUninstallSaysSoOnThePage) {
  std::remove((folder + "/uninstall.exe.bin").c_str());
  Open();
  Click(C().uninstallButton);
  ASSERT_TRUE(RunUntil([&] { return !dialog->Flow().WorkerRunning() && State().Outcome() != RunOutcome::None; }));
  EXPECT_EQ(State().Outcome(), RunOutcome::UninstallFailed);
  EXPECT_EQ(ProductArgs(), "");
  EXPECT_TRUE(platform::PathFileExists(folder + "/uninstall.exe"));
  ASSERT_FALSE(system.MessageBoxCalls().empty());
  EXPECT_EQ(system.MessageBoxCalls().back().text, "UnInstall Failed!");
  EXPECT_EQ(C().uninstallQuestion->GetCaption(), GetText(52));
  EXPECT_NE(C().uninstallQuestion->GetCaption(), GetText(26));
  EXPECT_EQ(C().cancelButton->GetId(), kIdFinishButton);
  EXPECT_EQ(C().cancelButton->GetCaption(), GetText(11));
  EXPECT_FALSE(C().uninstallProgress->IsVisible());
  EXPECT_TRUE(window->IsAlive());
  Click(C().cancelButton);
  EXPECT_FALSE(window->IsAlive());
}

TEST_F(UninstallPageTest, UnattendedRunUninstallsKeepingTheUserDataAndCloses) {
  Open(/*unattended=*/true);
  ASSERT_TRUE(RunUntil([&] { return !window->IsAlive(); }));
  EXPECT_EQ(ProductArgs(), "/uninstall\n");
  EXPECT_FALSE(platform::PathFileExists(folder));
  EXPECT_TRUE(platform::PathFileExists(userData + "/settings.ini"));
  EXPECT_EQ(State().Outcome(), RunOutcome::Uninstalled);
  EXPECT_TRUE(log.Contains("OnClose : closing the setup."));
}

}  // namespace
}  // namespace orvane
