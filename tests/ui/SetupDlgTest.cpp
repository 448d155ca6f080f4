// The setup window on the headless window system: its controls and their
// rectangles by language, the list orders, the options panel, the finish view,
// the commands of the window, and the welcome page against reference images.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/StartupSettings.h"
#include "platform/Bitmap.h"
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

// Fixture that opens the setup window on a headless window system, with a temporary home and
// captured log, and tears it down again. Members are destroyed in reverse order, so `scope` ends
// before `system` does, and `home` outlives both.
class SetupDlgTest : public ::testing::Test {
 protected:
  // The window is destroyed and its pending messages are handled while `system` and `dialog` still
  // exist; only then is the dialog released. The saved startup settings are restored last, undoing
  // the `silent` and `runMode` values that `Open` wrote.
  ~SetupDlgTest() override {
    if (window != nullptr && window->IsAlive()) {
      window->Destroy();
      system.ProcessPending();
    }
    dialog.reset();
    MutableStartupSettings() = saved;
  }

  // Opens the window for `locale`. Page 1 selects the install page; any other value selects the
  // uninstall page. With `paintThread` false, nothing paints on its own, so tests call `OnPaint`
  // themselves. This helper returns a reference, so it can only use `EXPECT_NE`, not `ASSERT_NE`.
  HeadlessWindow& Open(const char* locale, int silent = 0, int page = 1, bool paintThread = false) {
    home.SetEnv("LC_ALL", locale);
    MutableStartupSettings().silent = silent;
    // Page 1 maps to runMode 0 and every other page maps to runMode 1. For example, `Open(locale,
    // 0, 0)` opens the uninstall page.
    MutableStartupSettings().runMode = page == 1 ? 0 : 1;
    dialog = std::make_unique<SetupDlg>();
    dialog->SetPaintThreadEnabled(paintThread);
    platform::DialogSpec spec;
    spec.clientSize = {SetupDlg::kDesignWidth, SetupDlg::kDesignHeight};
    window = static_cast<HeadlessWindow*>(system.CreateModeless(*dialog, spec));
    EXPECT_NE(window, nullptr);
    // Handles the creation messages before any test reads controls or sizes.
    system.ProcessPending();
    return *window;
  }

  // Moves the pointer to the control's centre and then clicks there. For the main button at
  // 191..431 × 354..394 the centre is (311, 374). `control` must not be null, since there is no
  // check here.
  void Click(const CommonCtrl* control) {
    const CommonRect r = control->GetBounds();
    window->InjectMouseMove({r.left + r.width / 2, r.top + r.height / 2});
    window->InjectClick({r.left + r.width / 2, r.top + r.height / 2});
    system.ProcessPending();
  }

  const SetupControls& C() const { return dialog->Controls(); }

  // Declared first so it is initialised before any other member, and so before any test changes
  // the settings.
  StartupSettings saved = GetStartupSettings();
  test::TempHome home;
  test::OfflineSetup offline{home};
  test::LogCapture log;
  HeadlessWindowSystem system;
  platform::ScopedWindowSystem scope{system};
  std::unique_ptr<SetupDlg> dialog;
  HeadlessWindow* window = nullptr;
};

// Only the horizontal extent of a control. The defaulted `==` lets `EXPECT_EQ` compare spans, and
// `operator<<` prints them as "191..431" in failure messages.
struct Span {
  int left;
  int right;
  friend bool operator==(const Span&, const Span&) = default;
};
std::ostream& operator<<(std::ostream& out, const Span& s) { return out << s.left << ".." << s.right; }
Span SpanOf(const CommonCtrl* control) {
  const CommonRect r = control->GetBounds();
  return {r.left, r.right};
}

// The expected horizontal spans of five controls for one locale.
struct LayoutCase {
  const char* locale;
  Span main;
  Span accept;
  Span license;
  Span join;
  Span program;
};
// gtest prints a parameter through this, so failure messages name only the locale.
void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.locale; }

class SetupLayoutTest : public SetupDlgTest, public ::testing::WithParamInterface<LayoutCase> {};

// The main button's spans are all centred on x = 311: English 191..431, Japanese 151..471, and
// Chinese and Russian 221..401. Each link starts exactly where its check box ends; in English,
// `acceptCheck` is 44..119 and `licenseLink` is 119..284.
TEST_P(SetupLayoutTest, LanguageWidthsPlaceTheControls) {
  const LayoutCase& c = GetParam();
  Open(c.locale);
  EXPECT_EQ(SpanOf(C().mainButton), c.main);
  EXPECT_EQ(SpanOf(C().acceptCheck), c.accept);
  EXPECT_EQ(SpanOf(C().licenseLink), c.license);
  EXPECT_EQ(SpanOf(C().joinCheck), c.join);
  EXPECT_EQ(SpanOf(C().programLink), c.program);
  // The button's vertical place, 354..394, is the same in every language; only its width follows
  // the text.
  EXPECT_EQ(C().mainButton->GetBounds().top, 354);
  EXPECT_EQ(C().mainButton->GetBounds().bottom, 394);
  // The label of a width-sized check box ends 5 pixels before the control does.
  EXPECT_EQ(C().acceptCheck->GetTextBounds().right, c.accept.right - 5);
}

// Test names use the first two letters of the locale, so "en_US.UTF-8" becomes "en".
INSTANTIATE_TEST_SUITE_P(
    Languages, SetupLayoutTest,
    ::testing::Values(
        LayoutCase{"en_US.UTF-8", {191, 431}, {44, 119}, {119, 284}, {44, 99}, {99, 419}},
        LayoutCase{"ja_JP.UTF-8", {151, 471}, {44, 96}, {96, 261}, {44, 96}, {96, 391}},
        LayoutCase{"zh_CN.UTF-8", {221, 401}, {44, 96}, {96, 191}, {44, 96}, {96, 266}},
        LayoutCase{"ru_RU.UTF-8", {221, 401}, {44, 132}, {132, 492}, {44, 187}, {187, 587}}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.locale).substr(0, 2); });

// Checks each fixed control's id and rectangle on the English install page. Controls that take no
// clicks carry id -1.
TEST_F(SetupDlgTest, FixedControlsIdsAndRectangles) {
  Open("en_US.UTF-8");
  struct Row {
    const CommonCtrl* control;
    int id;
    CommonRect rect;
  };
  const SetupGeometry& g = dialog->Geometry();
  // The browse button starts at x = 549, exactly where the path box ends. The dark and the plain
  // header logos share one rectangle, and only the plain one is visible.
  const std::vector<Row> rows = {
      {C().mainButton, kIdMainButton, CommonRect(191, 354, 431, 394)},
      {C().logoPicture, -1, CommonRect(184, 52, 495, 363)},
      {C().countdownLabel, -1, CommonRect(3, 311, 619, 348)},
      {C().customToggle, kIdCustomToggle, CommonRect(474, 359, 609, 385)},
      {C().browseButton, kIdBrowseButton, CommonRect(549, 460, 578, 486)},
      {C().desktopCheck, kIdDesktopCheck, CommonRect(44, 501, 411, 521)},
      {C().closeButton, kIdCloseButton, CommonRect(600, 0, 617, 21)},
      {C().minimizeButton, kIdMinimizeButton, CommonRect(580, 0, 597, 21)},
      {C().headerLogo, -1, CommonRect(0, 0, 206, 45)},
      {C().headerLogoDark, -1, CommonRect(0, 0, 206, 45)},
      {C().versionLabel, -1, CommonRect(13, 39, 213, 59)},
  };
  for (const Row& row : rows) {
    ASSERT_NE(row.control, nullptr);
    EXPECT_EQ(row.control->GetId(), row.id);
    EXPECT_EQ(row.control->GetBounds(), row.rect) << "control with id " << row.id;
  }
  EXPECT_EQ(g.centerX, 311);
  EXPECT_EQ(g.centerY, 355);
  EXPECT_EQ(g.logoX, 184);
  EXPECT_EQ(g.logoY, 52);
  EXPECT_EQ(g.revealRadiusMax, 471);
  EXPECT_EQ(g.logoCornerRadius, 328);
  // The path box is a platform control, read through `Bounds()` and `Text()` rather than through
  // `GetBounds()`.
  ASSERT_NE(C().pathEdit, nullptr);
  EXPECT_EQ(C().pathEdit->Bounds(), (platform::Rect{44, 460, 549, 486}));
  EXPECT_EQ(C().pathEdit->Text(), dialog->InstallPath());
  EXPECT_EQ(window->Title(), "Lumtar Orvane Installer");
  EXPECT_TRUE(window->HasIcon());
  EXPECT_EQ(C().mainButton->GetCaption(), GetText(0));
  EXPECT_EQ(C().customToggle->GetCaption(), GetText(1));
  EXPECT_EQ(C().versionLabel->IsVisible(), true);
  EXPECT_EQ(C().headerLogoDark->IsVisible(), false);
}

// At 144 DPI the fonts grow and the controls keep their 96-DPI places. The
// window is placed for 933 × 607, then the closed options panel sets its
// height with the unscaled design sizes, in place: 622 × 405 at (493, 236).
TEST_F(SetupDlgTest, HighDpiScalesFontsNotControls) {
  // 144 DPI is 1.5 times 96 DPI. The placement rectangle is 622 × 405 scaled, giving 933 × 607.
  system.SetDpi(144);
  HeadlessWindow& w = Open("en_US.UTF-8");
  EXPECT_EQ(w.WindowRect(), platform::Rect::FromSize(493, 236, 622, 405));
  EXPECT_EQ(SpanOf(C().mainButton), (Span{191, 431}));
  // In pixels, 20 pt × 144 / 72 = 40, and 14 px × 144 / 96 = 21.
  EXPECT_EQ(dialog->Fonts().mainButton.pixelHeight, 40);  // 20 points
  EXPECT_EQ(dialog->Fonts().panel.pixelHeight, 21);       // 14 pixels at 96 DPI
  EXPECT_EQ(dialog->Fonts().status.face, "ArialMT");
  EXPECT_EQ(dialog->Fonts().big.face, SetupDlg::GetFontFace());
  EXPECT_TRUE(dialog->Fonts().linkHover.underline);
  Click(C().customToggle);
  // The open panel gives the same 580-pixel height as at 96 DPI.
  EXPECT_EQ(w.ClientSize(), (platform::Size{622, 580})) << "the panel's sizes are not scaled";
}

// Each picture role must load at its stated size. The spare role is empty, 0 × 0.
TEST_F(SetupDlgTest, PicturesLoadedAtTheirSizes) {
  Open("en_US.UTF-8");
  struct Row {
    SetupPicture role;
    int width;
    int height;
  };
  for (const Row& row : std::vector<Row>{{kPictureLogo, 255, 255},
                                         {kPictureInstallLogo, 255, 255},
                                         {kPictureMascot, 255, 255},
                                         {kPictureLogoRing, 255, 255},
                                         {kPictureLogoGrey, 255, 255},
                                         {kPictureSpare, 0, 0},
                                         {kPictureDot, 9, 9},
                                         {kPictureBackground, 622, 405}}) {
    EXPECT_EQ(dialog->Picture(row.role).Width(), row.width) << "role " << row.role;
    EXPECT_EQ(dialog->Picture(row.role).Height(), row.height) << "role " << row.role;
    // One entry per pixel, so a 0 × 0 picture has an empty pixel buffer.
    EXPECT_EQ(dialog->Picture(row.role).Pixels().size(), static_cast<std::size_t>(row.width) * row.height);
  }
}

// The paint list puts the passive pictures and labels first, then the buttons. The mouse list
// holds just those buttons, in the same relative order. The path box is in neither list.
TEST_F(SetupDlgTest, PaintListAndMouseListOrder) {
  Open("en_US.UTF-8");
  const SetupControls& c = C();
  const std::vector<CommonCtrl*> paint = {c.logoPicture,  c.countdownLabel, c.headerLogo,   c.headerLogoDark,
                                          c.versionLabel, c.mainButton,     c.customToggle, c.acceptCheck,
                                          c.licenseLink,  c.browseButton,   c.desktopCheck, c.joinCheck,
                                          c.programLink,  c.closeButton,    c.minimizeButton};
  EXPECT_EQ(dialog->Lists().PaintList(), paint);
  const std::vector<ButtonCtrlEx*> mouse = {c.mainButton,   c.customToggle, c.acceptCheck, c.licenseLink,
                                            c.browseButton, c.desktopCheck, c.joinCheck,   c.programLink,
                                            c.closeButton,  c.minimizeButton};
  EXPECT_EQ(dialog->Lists().MouseList(), mouse);
}

// The closed panel's controls lie in the band 405..580, below the closed client height, and are
// hidden or disabled there.
TEST_F(SetupDlgTest, CustomToggleOpensAndClosesThePanel) {
  HeadlessWindow& w = Open("en_US.UTF-8");
  const SetupControls& c = C();
  const std::vector<const CommonCtrl*> panel = {c.acceptCheck, c.licenseLink, c.browseButton,
                                                c.desktopCheck, c.joinCheck,  c.programLink};
  EXPECT_EQ(w.ClientSize(), (platform::Size{622, 405}));
  for (const CommonCtrl* control : panel) {
    // Either hidden or disabled is accepted; only "visible and enabled together" fails.
    EXPECT_FALSE(control->IsVisible() && control->IsEnabled());
    EXPECT_GE(control->GetBounds().top, 405) << "id " << control->GetId();
    EXPECT_LE(control->GetBounds().bottom, 580) << "id " << control->GetId();
  }
  EXPECT_FALSE(c.pathEdit->IsVisible());
  // Saved so the test can show that opening the panel grows the window downward without moving it.
  const platform::Rect placed = w.WindowRect();

  Click(c.customToggle);
  EXPECT_EQ(w.ClientSize(), (platform::Size{622, 580}));
  EXPECT_EQ(w.WindowRect().left, placed.left) << "the window keeps its place";
  EXPECT_EQ(w.WindowRect().top, placed.top);
  EXPECT_TRUE(c.customToggle->GetCheck());
  EXPECT_TRUE(c.pathEdit->IsVisible());
  EXPECT_TRUE(c.pathEdit->IsEnabled());
  EXPECT_FALSE(c.countdownLabel->IsVisible());
  for (const CommonCtrl* control : panel) EXPECT_TRUE(control->IsVisible() && control->IsEnabled());

  // A second click closes the panel again and restores the 405-pixel height, while the toggle
  // itself stays shown.
  Click(c.customToggle);
  EXPECT_EQ(w.ClientSize(), (platform::Size{622, 405}));
  EXPECT_FALSE(c.customToggle->GetCheck());
  EXPECT_FALSE(c.pathEdit->IsVisible());
  for (const CommonCtrl* control : panel) EXPECT_FALSE(control->IsVisible());
  EXPECT_TRUE(c.customToggle->IsVisible());
}

// `silent` = 1 builds neither the options toggle nor the path box.
TEST_F(SetupDlgTest, SilentRunHasNoPanelAndNoCountdown) {
  Open("en_US.UTF-8", 1);
  EXPECT_EQ(C().customToggle, nullptr);
  EXPECT_EQ(C().pathEdit, nullptr);
  EXPECT_FALSE(C().countdownLabel->IsVisible());
  // The remaining clickable controls are the main, close and minimise buttons.
  EXPECT_EQ(dialog->Lists().MouseList().size(), 3u);  // main, close, minimise
}

// Page 0 opens the uninstall page, which has no main button.
TEST_F(SetupDlgTest, UninstallPageControls) {
  Open("en_US.UTF-8", 0, 0);
  const SetupControls& c = C();
  EXPECT_EQ(c.mainButton, nullptr);
  EXPECT_EQ(c.keepConfigCheck->GetBounds(), CommonRect(12, 364, 26, 378));
  // The keep-settings box starts checked; one click clears it.
  EXPECT_TRUE(c.keepConfigCheck->GetCheck());
  EXPECT_EQ(c.uninstallButton->GetId(), kIdUninstallButton);
  EXPECT_EQ(c.cancelButton->GetBounds(), CommonRect(512, 356, 612, 388));
  EXPECT_EQ(c.cancelButton->GetCaption(), GetText(12));
  EXPECT_FALSE(c.uninstallProgress->IsVisible());
  const std::vector<CommonCtrl*> paint = {c.uninstallQuestion, c.uninstallPicture, c.keepConfigLabel,
                                          c.uninstallProgress, c.headerLogo,       c.headerLogoDark,
                                          c.versionLabel,      c.keepConfigCheck,  c.uninstallButton,
                                          c.cancelButton,      c.closeButton,      c.minimizeButton};
  EXPECT_EQ(dialog->Lists().PaintList(), paint);
  Click(c.keepConfigCheck);
  EXPECT_FALSE(c.keepConfigCheck->GetCheck());
}

// The finish view widens the main button to 91..531, 440 pixels wide, still centred on 311.
TEST_F(SetupDlgTest, FinishViewWidensTheMainButtonToText) {
  HeadlessWindow& w = Open("en_US.UTF-8");
  dialog->UpdateCtrlStatus(kViewDone);
  dialog->UpdateCtrlStatus(kViewDone);  // applying the skin again changes nothing more
  EXPECT_EQ(SpanOf(C().mainButton), (Span{91, 531}));
  EXPECT_EQ(C().mainButton->GetCaption(), GetText(9));
  EXPECT_FALSE(C().logoPicture->IsVisible());
  // The install state is set before painting; the pixel checks read the finish page as drawn for
  // that state.
  dialog->SetInstallState(2);
  dialog->OnPaint();
  const platform::Canvas shown = w.Snapshot();
  // The finish page is the background picture; the main button draws no fill.
  const BMData& background = dialog->Picture(kPictureBackground);
  // At (300, 50) the frame shows the background picture unchanged.
  EXPECT_EQ(shown.Pixel(300, 50), background.At(300, 50));
  EXPECT_EQ(shown.Pixel(300, 340), 0xF7FBFDu) << "bottom band";
  EXPECT_EQ(shown.Pixel(95, 356), 0xF7FBFDu) << "no fill where the button was blue";
}

// The panel is opened first because, while it is closed, the licence box is not both visible and
// enabled.
TEST_F(SetupDlgTest, LicenceBoxDisablesTheMainButton) {
  Open("en_US.UTF-8");
  Click(C().customToggle);
  // The box starts checked, so this click clears it and disables the main button.
  Click(C().acceptCheck);
  EXPECT_FALSE(C().acceptCheck->GetCheck());
  EXPECT_FALSE(C().mainButton->IsEnabled());
  EXPECT_EQ(C().mainButton->GetState(), Disabled);
  // A click on the disabled button must leave no install entry in the log.
  Click(C().mainButton);
  EXPECT_FALSE(log.Contains("SetupDlg::OnBtnInstall"));
  Click(C().acceptCheck);
  EXPECT_TRUE(C().mainButton->IsEnabled());
  Click(C().mainButton);
  EXPECT_TRUE(log.HasLine("SetupDlg::OnBtnInstall, eInstall(0).\n"));
}

// Picking "Apps" makes the install path "Apps/Orvane". Picking "MyOrvaneCopy" keeps that folder as
// chosen. A cancelled chooser (nullopt) leaves the previous path in place.
TEST_F(SetupDlgTest, BrowseAppendsTheProductFolderUnlessChosen) {
  Open("en_US.UTF-8");
  Click(C().customToggle);
  system.SetFolderChoice(home.Path("Apps"));
  Click(C().browseButton);
  EXPECT_EQ(dialog->InstallPath(), home.Path("Apps") + "/Orvane");
  EXPECT_EQ(C().pathEdit->Text(), home.Path("Apps") + "/Orvane");
  system.SetFolderChoice(home.Path("MyOrvaneCopy"));
  Click(C().browseButton);
  EXPECT_EQ(dialog->InstallPath(), home.Path("MyOrvaneCopy"));
  system.SetFolderChoice(std::nullopt);
  Click(C().browseButton);
  EXPECT_EQ(dialog->InstallPath(), home.Path("MyOrvaneCopy"));
  const auto calls = system.FolderChooserCalls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].title, GetText(17));
  EXPECT_EQ(calls[0].acceptLabel, GetText(11));  // the button the title tells the person to press
  // The second chooser opens at the path the first pick produced.
  EXPECT_EQ(calls[1].initialFolder, home.Path("Apps") + "/Orvane");
  EXPECT_TRUE(log.Contains("OnBtnBrower()NULL == idl"));
}

TEST_F(SetupDlgTest, CloseButtonEndsTheWindow) {
  HeadlessWindow& w = Open("en_US.UTF-8");
  Click(C().closeButton);
  EXPECT_FALSE(w.IsAlive());
  EXPECT_TRUE(log.HasLine("OnBtnClose(user close)"));
}

// The paint thread renders while the window thread routes the mouse and opens
// and closes the panel; closing the window stops the thread.
TEST_F(SetupDlgTest, PaintThreadRunsBesideTheWindowThread) {
  // Runs with the paint thread on. Each round toggles the panel and moves the pointer over the
  // main button at (300, 370) and the close button at (600, 10).
  HeadlessWindow& w = Open("en_US.UTF-8", 0, 1, true);
  // Six toggles, an even number, so the panel ends closed, which the 405-pixel height check below
  // relies on.
  for (int round = 0; round < 6; ++round) {
    Click(C().customToggle);
    w.InjectMouseMove({300, 370});
    w.InjectMouseMove({600, 10});
    system.ProcessPending();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Waits at most 200 × 10 ms = 2 s for three presented frames.
  for (int wait = 0; wait < 200 && w.FramesPresented() < 3; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_GE(w.FramesPresented(), 3u);
  EXPECT_EQ(w.ClientSize(), (platform::Size{622, 405}));
  Click(C().closeButton);
  EXPECT_FALSE(w.IsAlive());
  // Counts frames at closing, then waits 120 ms to see that the count stays the same.
  const std::uint64_t frames = w.FramesPresented();
  std::this_thread::sleep_for(std::chrono::milliseconds(120));
  EXPECT_EQ(w.FramesPresented(), frames) << "no frame after the window closed";
}

TEST_F(SetupDlgTest, EnterAndEscapeDoNotClose) {
  HeadlessWindow& w = Open("en_US.UTF-8");
  w.InjectKey(HeadlessWindow::Key::kEnter);
  w.InjectKey(HeadlessWindow::Key::kEscape);
  system.ProcessPending();
  EXPECT_TRUE(w.IsAlive());
}

TEST_F(SetupDlgTest, CountdownShowsTheSecondsLeft) {
  Open("en_US.UTF-8");
  // Timer ticks are delivered directly, with no waiting. The first tick shows 30 seconds and the
  // second shows 29.
  dialog->OnTimer(kCountdownTimerId);
  EXPECT_EQ(C().countdownLabel->GetCaption(), ReplaceAll(GetText(49), "XXX", "30"));
  dialog->OnTimer(kCountdownTimerId);
  EXPECT_EQ(C().countdownLabel->GetCaption(), ReplaceAll(GetText(49), "XXX", "29"));
}

// Opens the panel, fills a 622 × 580 frame (the open-panel size) with a marker colour, then paints
// once. Pixels inside the path box (44..549 × 460..486) must keep the marker, while those around
// it get the panel background.
TEST_F(SetupDlgTest, OpenPanelFramesLeaveThePathBoxAlone) {
  HeadlessWindow& w = Open("en_US.UTF-8");
  Click(C().customToggle);
  // Paint once with the box's area marked, to see whether a frame covers it.
  platform::Canvas marker(622, 580);
  marker.Clear(0x123456);
  w.Present(marker);
  dialog->OnPaint();
  const platform::Canvas shown = w.Snapshot();
  EXPECT_EQ(shown.Pixel(100, 470), 0x123456u) << "inside the path box";
  EXPECT_EQ(shown.Pixel(100, 455), 0xFCFEFFu) << "panel background above the box";
  EXPECT_EQ(shown.Pixel(600, 470), 0xFCFEFFu) << "right of the box";
  EXPECT_EQ(shown.Pixel(20, 470), 0xFCFEFFu) << "left of the box";
  EXPECT_EQ(shown.Pixel(100, 570), 0xFCFEFFu) << "below the box";
}

// --- the welcome page against its reference images

std::string ReferencePath(const std::string& name) {
  // Reference images are read from, and written to, the source tree, so an updated image replaces
  // the stored one.
  return std::string(ORVANE_SOURCE_DIR) + "/tests/ui/reference/" + name;
}

// Reads a file into a string. A missing file yields an empty string rather than an error; the
// caller's decode check then reports it.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

struct ReferenceCase {
  const char* locale;
  const char* file;
};
// Names the parameter by its image file in failure messages.
void PrintTo(const ReferenceCase& c, std::ostream* out) { *out << c.file; }

class WelcomeReferenceTest : public SetupDlgTest, public ::testing::WithParamInterface<ReferenceCase> {};

// Font rendering may differ by a few anti-aliased pixels between machines; a
// missing glyph or a moved control changes far more.
constexpr int kAllowedDifferentPixels = 150;

// Pixels whose largest channel difference exceeds `threshold`.
int CountDifferent(const platform::Canvas& shown, const platform::Bitmap& reference, int threshold) {
  // Walks the reference's size, so `shown` must be at least that large; the test asserts both are
  // 622 × 405. For 0xF7FBFD against 0xF7FB9D, the low byte differs by 96, which exceeds a
  // threshold of 48, so that pixel counts.
  int different = 0;
  for (int y = 0; y < reference.height; ++y) {
    for (int x = 0; x < reference.width; ++x) {
      const std::uint32_t a = shown.Pixel(x, y);
      const std::uint32_t b = reference.At(x, y);
      int worst = 0;
      // Shifts of 0, 8 and 16 compare the three low bytes of each pixel; the top byte is ignored.
      for (int shift : {0, 8, 16}) {
        worst = std::max(worst, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
      }
      // The comparison adds 1 for a differing pixel and 0 otherwise.
      different += worst > threshold;
    }
  }
  return different;
}

TEST_P(WelcomeReferenceTest, MatchesTheReferenceImage) {
  const ReferenceCase& c = GetParam();
  HeadlessWindow& w = Open(c.locale);
  // One countdown tick, so the label shows 30 seconds in the image.
  dialog->OnTimer(kCountdownTimerId);  // the first second of the countdown
  dialog->OnPaint();
  const platform::Canvas shown = w.Snapshot();
  ASSERT_EQ(shown.Width(), 622);
  ASSERT_EQ(shown.Height(), 405);
  const std::string reference = ReferencePath(c.file);
  const char* update = std::getenv("ORVANE_UPDATE_REFERENCE");
  // Only the exact value "1" rewrites the reference and skips the comparison.
  if (update != nullptr && std::string(update) == "1") {
    ASSERT_TRUE(shown.WritePng(reference));
    GTEST_SKIP() << "reference written: " << reference;
  }
  std::optional<platform::Bitmap> expected = platform::DecodePngBitmap(ReadBytes(reference));
  ASSERT_TRUE(expected.has_value()) << "no reference image " << reference;
  ASSERT_EQ(expected->width, 622);
  ASSERT_EQ(expected->height, 405);
  // A pixel counts as different when a channel differs by more than 48. Up to 150 such pixels of
  // 622 × 405 = 251,910 are allowed.
  const int different = CountDifferent(shown, *expected, 48);
  const std::string actual = std::string(ORVANE_BINARY_DIR) + "/" + c.file;
  // Only a failing rendering is written to the build folder, under the reference's file name, for
  // inspection.
  if (different > kAllowedDifferentPixels) shown.WritePng(actual);
  EXPECT_LE(different, kAllowedDifferentPixels) << "this rendering is in " << actual;
}

INSTANTIATE_TEST_SUITE_P(Languages, WelcomeReferenceTest,
                         ::testing::Values(ReferenceCase{"en_US.UTF-8", "welcome-en.png"},
                                           ReferenceCase{"zh_CN.UTF-8", "welcome-zh.png"}),
                         [](const ::testing::TestParamInfo<ReferenceCase>& info) {
                           // Test names become "en" and "zh".
                           return std::string(info.param.locale).substr(0, 2);
                         });

}  // namespace
}  // namespace orvane
