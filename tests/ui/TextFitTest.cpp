// Every text of the setup window fits its rectangle in each of the sixteen
// languages: each page is painted on the headless window and every text drawn
// is measured (pango's logical extent, after any fitting) against the
// rectangle it was given. A text may be drawn smaller, down to 80 % of its
// font size; none may be cut or end in an ellipsis.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/StartupSettings.h"
#include "download/IDownloader.h"
#include "platform/Canvas.h"
#include "platform/headless/HeadlessWindow.h"
#include "platform/headless/HeadlessWindowSystem.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempHome.h"
#include "tests/ui/IdleDownloader.h"
#include "tests/ui/OfflineSetup.h"
#include "tests/ui/PaintedMessageBox.h"
#include "core/LanguageService.h"
#include "ui/SetupDlg.h"
#include "ui/SkinMessageBox.h"

namespace orvane {
namespace {

using platform::HeadlessWindow;
using platform::HeadlessWindowSystem;

// Collects the texts drawn while it lives (any thread).
class DrawnTexts {
 public:
  DrawnTexts() { platform::SetTextObserver(&DrawnTexts::Record, this); }
  ~DrawnTexts() { platform::SetTextObserver(nullptr, nullptr); }
  DrawnTexts(const DrawnTexts&) = delete;
  DrawnTexts& operator=(const DrawnTexts&) = delete;

  std::vector<platform::DrawnText> Take() {
    std::lock_guard lock(mutex_);
    return std::exchange(texts_, {});
  }

 private:
  static void Record(const platform::DrawnText& drawn, void* context) {
    auto* self = static_cast<DrawnTexts*>(context);
    std::lock_guard lock(self->mutex_);
    self->texts_.push_back(drawn);
  }
  std::mutex mutex_;
  std::vector<platform::DrawnText> texts_;
};

// What is wrong with one drawn text, or "" when it fits.
std::string Misfit(const platform::DrawnText& t) {
  namespace tf = platform::text_format;
  std::ostringstream out;
  const bool single = (t.format & tf::kSingleLine) != 0;
  const bool wrapped = !single && (t.format & tf::kWordBreak) != 0;
  if (t.ellipsized) out << "ended with an ellipsis; ";
  if (t.scale < tf::kMinFitScale - 1e-9) out << "drawn below 80 %; ";
  if (t.extent.left < t.rect.left || t.extent.right > t.rect.right) {
    out << "width " << t.extent.Width() << " in " << t.rect.Width() << "; ";
  }
  if (wrapped && (t.extent.top < t.rect.top || t.extent.bottom > t.rect.bottom)) {
    out << "height " << t.extent.Height() << " in " << t.rect.Height() << "; ";
  }
  return out.str();
}

// Reports a download part-way with a known total.
class PartWayDownloader : public test::IdleDownloader {
 public:
  std::uint32_t done = 12800000;
  HRESULT GetDownloadStatus(DownloadStatus& status) const override {
    status.totalBytes = 20377688;
    status.downloadedBytes = done;
    status.items[1].id = 1;
    status.items[1].speed = 987654;
    status.items[1].state = kItemRunning;
    return S_OK;
  }
};

class TextFitTest : public ::testing::TestWithParam<const char*> {
 protected:
  ~TextFitTest() override {
    Close();
    MutableStartupSettings() = saved;
  }

  void Open(bool installPage) {
    Close();
    home.SetEnv("LC_ALL", GetParam());
    MutableStartupSettings().silent = 0;
    MutableStartupSettings().runMode = installPage ? 0 : 1;
    dialog = std::make_unique<SetupDlg>();
    dialog->SetPaintThreadEnabled(false);
    platform::DialogSpec spec;
    spec.clientSize = {SetupDlg::kDesignWidth, SetupDlg::kDesignHeight};
    window = static_cast<HeadlessWindow*>(system.CreateModeless(*dialog, spec));
    ASSERT_NE(window, nullptr);
    system.ProcessPending();
  }
  void Close() {
    if (dialog) dialog->StopAnimationThread();
    if (window != nullptr && window->IsAlive()) {
      window->Destroy();
      system.ProcessPending();
    }
    window = nullptr;
    dialog.reset();
  }

  // Paints the page and checks what was drawn; `page` names it in failures.
  void Check(const std::string& page) {
    drawn.Take();
    dialog->OnPaint();
    CheckDrawn(page);
  }
  void CheckDrawn(const std::string& page) {
    const std::string path = dialog->Controls().pathEdit != nullptr ? dialog->Controls().pathEdit->Text() : "";
    int texts = 0;
    for (const platform::DrawnText& t : drawn.Take()) {
      if (t.text.empty() || t.text == path) continue;  // the path box scrolls its own text
      ++texts;
      const std::string misfit = Misfit(t);
      EXPECT_EQ(misfit, "") << page << ": \"" << t.text << "\" in " << t.rect.left << "," << t.rect.top << " - "
                            << t.rect.right << "," << t.rect.bottom;
    }
    EXPECT_GT(texts, 0) << page << ": nothing drawn";
  }

  // Every page of an install, from the welcome page to the finish page.
  void CheckInstallPages() {
    Open(true);
    dialog->OnTimer(kCountdownTimerId);
    Check("welcome");
    dialog->ShowOptions(true);
    Check("options panel");

    dialog->ShowOptions(false);
    C().customToggle->SetVisible(false);
    C().versionLabel->SetVisible(false);
    dialog->UpdateCtrlStatus(kViewWorking);
    dialog->State().eInstall = 1;
    Check("download, total unknown");
    auto downloader = std::make_shared<PartWayDownloader>();
    dialog->SetDownloader(downloader);
    Check("download running");
    downloader->done = 20377688;
    Check("download checking");

    dialog->UpdateCtrlStatus(kViewRetry);
    dialog->State().eInstall = 3;
    Check("download failed");

    dialog->UpdateCtrlStatus(kViewDone);
    dialog->State().eInstall = 2;
    Check("finish");
  }

  const SetupControls& C() const { return dialog->Controls(); }

  StartupSettings saved = GetStartupSettings();
  test::TempHome home;
  test::OfflineSetup offline{home};
  test::LogCapture log;
  HeadlessWindowSystem system;
  platform::ScopedWindowSystem scope{system};
  DrawnTexts drawn;
  std::unique_ptr<SetupDlg> dialog;
  HeadlessWindow* window = nullptr;
};

TEST_P(TextFitTest, InstallPages) { CheckInstallPages(); }

// On a screen of scale 2 the texts are laid out in the same logical pixels
// (rendered at the device pixels) and fit as they do at scale 1.
TEST_P(TextFitTest, InstallPagesOnAHiDpiScreen) {
  system.SetScale(2);
  CheckInstallPages();
  EXPECT_EQ(window->Snapshot().Scale(), 2);
}

TEST_P(TextFitTest, UninstallPages) {
  Open(false);
  Check("uninstall question");
  dialog->UpdateUninstallStatus(kUninstallWorking);
  Check("uninstalling");
  dialog->UpdateUninstallStatus(kUninstallDone);
  Check("uninstall done");
}

TEST_P(TextFitTest, MessageBoxes) {
  home.SetEnv("LC_ALL", GetParam());
  LoadLanguage("Lumtar Orvane", 0);
  for (int id : {29, 30, 31, 32}) {
    drawn.Take();
    const std::size_t before = system.WindowsCreated();
    std::thread driver([&] {
      HeadlessWindow* box = system.WaitForWindow(before, 10000);
      ASSERT_NE(box, nullptr);
      EXPECT_NE(test::WaitForPaintedMessageBox(), nullptr);
      box->InjectClose();
    });
    RunSkinMessageBox(nullptr, "Lumtar Orvane (x64)", GetText(id), GetText(11));
    driver.join();
    int texts = 0;
    for (const platform::DrawnText& t : drawn.Take()) {
      ++texts;
      EXPECT_EQ(Misfit(t), "") << "message " << id << ": \"" << t.text << "\"";
    }
    EXPECT_GT(texts, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, TextFitTest,
                         ::testing::Values("en_US.UTF-8", "zh_CN.UTF-8", "zh_TW.UTF-8", "cs_CZ.UTF-8", "de_DE.UTF-8",
                                           "es_ES.UTF-8", "fr_FR.UTF-8", "hu_HU.UTF-8", "it_IT.UTF-8", "ja_JP.UTF-8",
                                           "nl_NL.UTF-8", "nb_NO.UTF-8", "pl_PL.UTF-8", "pt_BR.UTF-8", "ru_RU.UTF-8",
                                           "sv_SE.UTF-8"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name(info.param);
                           return name.substr(0, 2) + name.substr(3, 2);
                         });

}  // namespace
}  // namespace orvane
