// Screenshots of the working pages, the failed views, the message box and the information view
// for docs/screenshots/, from the headless window's frames driven by scripted
// progress. Runs only when ORVANE_SCREENSHOT_DIR names the folder to write
// (scripts/screenshots sets it).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "download/IDownloader.h"
#include "tests/ui/IdleDownloader.h"
#include "core/StartupSettings.h"
#include "platform/Clock.h"
#include "platform/headless/HeadlessWindow.h"
#include "platform/headless/HeadlessWindowSystem.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempHome.h"
#include "tests/ui/OfflineSetup.h"
#include "tests/ui/PaintedMessageBox.h"
#include "ui/InfoViewDlg.h"
#include "ui/SetupDlg.h"
#include "ui/SkinMessageBox.h"
#include "ui/SpeedMeter.h"

namespace orvane {
namespace {

using platform::HeadlessWindow;

// Reports a download part-way: 12.2 of 19.4 MB, four running segments.
class PartWayDownloader : public test::IdleDownloader {
 public:
  HRESULT GetDownloadStatus(DownloadStatus& status) const override {
    status.totalBytes = 20377688;
    status.downloadedBytes = 12800000;
    return S_OK;
  }
};

// Reports ten segments of the 19.4 MB package from five mirrors: two done,
// one failed and moved on, the rest running at different speeds.
class SegmentedDownloader : public test::IdleDownloader {
 public:
  HRESULT GetDownloadStatus(DownloadStatus& status) const override {
    constexpr std::uint32_t kTotal = 20377688;
    constexpr int kSegments = 10;
    constexpr std::uint32_t kSize = kTotal / kSegments;
    const double done[kSegments] = {1.0, 1.0, 0.83, 0.61, 0.12, 0.74, 0.58, 0.66, 0.49, 0.71};
    const std::uint32_t speed[kSegments] = {0, 0, 187392, 164864, 0, 201728, 143360, 176128, 99328, 190464};
    const int state[kSegments] = {kItemCompleted, kItemCompleted, kItemRunning, kItemRunning, kItemFailed,
                                  kItemRunning,   kItemRunning,   kItemRunning, kItemRunning, kItemRunning};
    status.segmentCount = kSegments;
    status.totalBytes = kTotal;
    for (int i = 0; i < kSegments; ++i) {
      DownloadItem& item = status.items[i + 1];
      item.id = i + 1;
      item.rangeStart = kSize * static_cast<std::uint32_t>(i);
      item.end = i + 1 == kSegments ? kTotal - 1 : item.rangeStart + kSize - 1;
      item.position = item.rangeStart + static_cast<std::uint32_t>((item.end - item.rangeStart + 1) * done[i]);
      item.speed = speed[i];
      item.state = state[i];
      item.url = "http://mirror" + std::to_string(i % 5 + 1) + ".example.com/orvane/LumtarOrvane_x64.exe";
      status.downloadedBytes += item.position - item.rangeStart;
    }
    return S_OK;
  }
};

std::atomic<std::uint32_t> g_tick{0};
std::uint32_t Tick() { return g_tick.load(); }

class Screenshots : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* dir = std::getenv("ORVANE_SCREENSHOT_DIR");
    if (dir == nullptr || *dir == '\0') GTEST_SKIP() << "ORVANE_SCREENSHOT_DIR not set";
    out = dir;
    home.SetEnv("LC_ALL", "en_US.UTF-8");
  }
  // The setup window on a screen of device scale `scale`.
  void OpenSetup(int scale = 1) {
    system.SetScale(scale);
    dialog = std::make_unique<SetupDlg>();
    dialog->SetPaintThreadEnabled(false);
    platform::DialogSpec spec;
    spec.clientSize = {SetupDlg::kDesignWidth, SetupDlg::kDesignHeight};
    window = static_cast<HeadlessWindow*>(system.CreateModeless(*dialog, spec));
    ASSERT_NE(window, nullptr);
    system.ProcessPending();
  }
  // What the install button does to the page before the work starts.
  void PressInstall() {
    dialog->Controls().customToggle->SetVisible(false);
    dialog->Controls().versionLabel->SetVisible(false);
    dialog->UpdateCtrlStatus(kViewWorking);
  }
  // The download page at 62 %, on a screen of `scale`, written as `name`.
  void ShootDownloadPage(int scale, const std::string& name) {
    platform::SetTickSource(&Tick);
    DownloadSpeedMeter().Reset();
    g_tick = 9000;
    OpenSetup(scale);
    dialog->SetDownloader(std::make_shared<PartWayDownloader>());
    PressInstall();
    dialog->State().downloadPercent = 62;
    dialog->State().eInstall = 1;
    dialog->OnPaint();
    ASSERT_TRUE(window->WriteScreenshotPng(out + "/" + name));
  }
  // The message box of a failed free-space check on a screen of `scale`, written as `name`.
  void ShootMessageBox(int scale, const std::string& name) {
    system.SetScale(scale);
    const std::size_t before = system.WindowsCreated();
    std::thread driver([&] {
      HeadlessWindow* box = system.WaitForWindow(before, 10000);
      ASSERT_NE(box, nullptr);
      EXPECT_NE(test::WaitForPaintedMessageBox(), nullptr);
      EXPECT_EQ(box->Scale(), scale);
      EXPECT_TRUE(box->WriteScreenshotPng(out + "/" + name));
      box->InjectKey(HeadlessWindow::Key::kEscape);
    });
    RunSkinMessageBox(nullptr, "Lumtar Orvane (x64)",
                      "There is not enough free space on the drive of the installation folder. "
                      "Free at least 256 MB or choose another folder.",
                      "OK");
    driver.join();
  }
  // The install animation part-way (42 %), on a screen of `scale`, written as `name`.
  void ShootInstallAnimation(int scale, const std::string& name) {
    platform::ScaledClock clock(4);
    platform::ScopedProgramClock scoped(clock);
    OpenSetup(scale);
    PressInstall();
    dialog->State().downloadFinished = true;
    dialog->State().eInstall = 1;
    dialog->State().animationMode = 0;  // the still picture first, as the install starts
    dialog->StartAnimationThread();
    for (int i = 0; i < 10000 && dialog->AnimationFramesHanded() < 1; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    dialog->State().animationMode = 1;
    // Past the still picture (which starts the progress again from 0).
    for (int i = 0; i < 100000 && dialog->AnimationFramesHanded() < 4; ++i) {
      dialog->OnPaint();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    dialog->State().installProgress = 420;
    // Take frames until the disc has reached its radius for this progress.
    for (int i = 0; i < 100000 && dialog->AnimationFramesHanded() < 320; ++i) {
      dialog->OnPaint();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    dialog->OnPaint();
    dialog->StopAnimationThread();
    ASSERT_TRUE(window->WriteScreenshotPng(out + "/" + name));
  }
  void TearDown() override {
    if (dialog) dialog->StopAnimationThread();
    if (window != nullptr && window->IsAlive()) {
      window->Destroy();
      system.ProcessPending();
    }
    dialog.reset();
    platform::SetTickSource(nullptr);
  }

  std::string out;
  test::TempHome home;
  test::OfflineSetup offline{home};
  test::LogCapture log;
  platform::HeadlessWindowSystem system;
  platform::ScopedWindowSystem scope{system};
  std::unique_ptr<SetupDlg> dialog;
  HeadlessWindow* window = nullptr;
};

TEST_F(Screenshots, DownloadPageMidDownload) { ShootDownloadPage(1, "download-en.png"); }

TEST_F(Screenshots, DownloadPageOnAHiDpiScreen) { ShootDownloadPage(2, "download-en@2x.png"); }

// The finish page after a successful install, with its "Open" button.
TEST_F(Screenshots, FinishPageOnAHiDpiScreen) {
  OpenSetup(2);
  PressInstall();
  dialog->State().downloadFinished = true;
  dialog->State().installOk = 1;
  dialog->UpdateCtrlStatus(kViewDone);
  dialog->SetInstallState(2);
  dialog->OnPaint();
  ASSERT_TRUE(window->WriteScreenshotPng(out + "/finish-en@2x.png"));
}

TEST_F(Screenshots, InstallAnimation) { ShootInstallAnimation(1, "install-en.png"); }

TEST_F(Screenshots, InstallAnimationOnAHiDpiScreen) { ShootInstallAnimation(2, "install-en@2x.png"); }

// The view after a failed installation: the failure text, "Try Again" and the close button.
TEST_F(Screenshots, InstallFailedView) {
  OpenSetup();
  PressInstall();
  dialog->State().downloadFinished = true;
  dialog->State().SetOutcome(RunOutcome::InstallFailed);
  dialog->State().eInstall = kStageInstallFailed;
  dialog->UpdateCtrlStatus(kViewInstallFailed);
  dialog->OnPaint();
  ASSERT_TRUE(window->WriteScreenshotPng(out + "/install-failed-en.png"));
}

// The uninstall page after a refused uninstall: the folder it was started
// for is no installation of the product.
TEST_F(Screenshots, UninstallFailedPage) {
  test::WriteWholeFile(home.Path("Downloads/holiday.jpg"), "photo");
  StartupSettings& settings = MutableStartupSettings();
  settings.runMode = 1;
  settings.startPath = home.Path("Downloads/orvane-setup");
  OpenSetup();
  dialog->StartUninstall();
  for (int i = 0; i < 10000 && (dialog->Flow().WorkerRunning() || dialog->State().Outcome() == RunOutcome::None); ++i) {
    system.RunFor(10);
  }
  system.ProcessPending();
  ASSERT_EQ(dialog->State().Outcome(), RunOutcome::UninstallFailed);
  dialog->OnPaint();
  ASSERT_TRUE(window->WriteScreenshotPng(out + "/uninstall-failed-en.png"));
}

TEST_F(Screenshots, MessageBox) { ShootMessageBox(1, "message-box-en.png"); }

TEST_F(Screenshots, MessageBoxOnAHiDpiScreen) { ShootMessageBox(2, "message-box-en@2x.png"); }

TEST_F(Screenshots, InfoView) {
  platform::SetTickSource(&Tick);
  g_tick = 5000;
  InfoViewDlg view;
  platform::DialogSpec spec;
  spec.clientSize = InfoViewDlg::TemplateSize();
  spec.caption = true;
  window = static_cast<HeadlessWindow*>(system.CreateModeless(view, spec));
  ASSERT_NE(window, nullptr);
  DownloadStatus status;
  SegmentedDownloader().GetDownloadStatus(status);
  view.Refresh(&status);
  view.AppendLogLine("Download Begin");
  system.ProcessPending();
  ASSERT_EQ(window->GetListView(InfoViewDlg::kSegmentTableId)->RowCount(), 11);
  EXPECT_TRUE(window->WriteScreenshotPng(out + "/info-view-en.png"));
  window->Destroy();
  system.ProcessPending();
  window = nullptr;
}

}  // namespace
}  // namespace orvane
