// SetupDlg: initialisation, messages, commands, the paint thread, and the
// process-wide instance with its dialog procedure.
#include "ui/SetupDlg.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "flow/ClientParams.h"
#include "flow/ConsoleReport.h"
#include "core/FolderHelpers.h"
#include "core/Log.h"
#include "core/ProductConstants.h"
#include "core/ProductInfo.h"
#include "core/StartupSettings.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/Resources.h"
#include "platform/WebPageOpener.h"
#include "platform/WindowSystem.h"
#include "ui/CWndShadow.h"
#include "core/LanguageService.h"

namespace orvane {

namespace msg = platform::msg;

namespace {

constexpr std::uint32_t kCountdownTickMs = 1000;
constexpr int kTextCountdown = 49;
constexpr int kTextOfficial = 51;
constexpr int kTextConfirmQuit = 10;
// The chooser's title tells the person to press the button captioned with text 11.
constexpr int kTextChooseFolder = 17;
constexpr int kTextOk = 11;

// Icon resource 107, decoded once (its transparent parts flattened onto white).
const platform::Bitmap* WindowIcon() {
  static const std::optional<platform::Bitmap> icon = []() -> std::optional<platform::Bitmap> {
    std::optional<std::string_view> bytes = platform::FindResource("icon", 107);
    if (!bytes) return std::nullopt;
    return platform::DecodePngBitmap(*bytes);
  }();
  return icon ? &*icon : nullptr;
}

}  // namespace

SetupDlg::SetupDlg(InstallCheckSystem system) : m_flow(std::make_unique<SetupFlow>(*this, std::move(system))) {
  useDesignSize = 1;
  designWidth = kDesignWidth;
  designHeight = kDesignHeight;
  closeFlags = 0;
}

// The painters and the animation end first, then the workers (they call back
// into this window), then the controls and the flow.
SetupDlg::~SetupDlg() {
  StopPaintThread();
  StopAnimationThread();
  m_flow->Worker().Join();
  m_flow->Uninstaller().Join();
}

void SetupDlg::SetConsoleReport(std::FILE* out) { m_console = std::make_unique<ConsoleReport>(out, State()); }

LResult SetupDlg::OnInitDialog(platform::Window& window) {
  CommonDlg::OnInitDialog(window);
  const std::shared_ptr<IProductInfo>& product = GetProductInfo();
  const std::string fullName = product ? product->GetFullName() : "";
  window.SetTitle(fullName + " Installer");
  if (const platform::Bitmap* icon = WindowIcon()) window.SetIcon(*icon);
  // Package path, page, language, header, stored option flags, proposed
  // folder, version text, reporter and the start-report thread.
  m_flow->Initialise();
  CreateFonts();
  LoadPictures();
  CreateFrameBuffers();
  BuildPages();
  ShowVersionText();
  SetCloseTarget(&window);
  window.SetAccessibleActionHandler([this](int id) { return DoAccessibleAction(id); });
  {
    std::lock_guard lock(m_paintMutex);
    PublishAccessible();
  }
  StartPaintThread();
  Dispatch();
  return 1;
}

// The version label: the profile's label, replaced by the version text (with
// "official" in the user's language) once the loader has read it.
void SetupDlg::ShowVersionText() {
  StaticCtrl* label = m_controls.versionLabel;
  const std::shared_ptr<IProductInfo>& product = GetProductInfo();
  if (label == nullptr || !product) return;
  const std::string version = State().VersionText();
  label->SetCaption(version.empty() ? std::string(product->GetVersionLabel())
                                    : ReplaceAll(version, "official", GetText(kTextOfficial)));
  label->SetVisible(State().installPage.load() == 1 && State().eInstall.load() == kStageReady);
}

// What starts by itself once the window is up. An unattended run takes the
// button it is offered: the countdown's install, the uninstall page's button.
void SetupDlg::Dispatch() {
  const bool install = GetRunMode() != 1;
  if (IsSilent() != 0) {
    if (install) {
      OnBtnInstall();
    } else {
      StartUninstall();
    }
  } else if (install) {
    if (m_window != nullptr) m_window->SetTimer(kCountdownTimerId, kCountdownTickMs);
  } else if (m_unattended) {
    StartUninstall();
  }
}

LResult SetupDlg::OnMessage(std::uint32_t message, WParam wParam, LParam lParam) {
  const platform::Point point = platform::PointFromLParam(lParam);
  switch (message) {
    case msg::kClose:
      OnClose(wParam != kCloseWithoutAsking);
      return 1;
    case msg::kDestroy:
      SetCloseTarget(nullptr);
      return 0;
    case msg::kEraseBackground:
      return 1;
    case msg::kTimer:
      OnTimer(static_cast<int>(wParam));
      return 0;
    case msg::kMouseMove:
      m_lists.MouseMove(point.x, point.y, (wParam & platform::kMkLButton) != 0 || m_pressActive);
      return 0;
    case msg::kLButtonDown: {
      platform::OutputDebugText("SetupDlg::WM_LBUTTONDOWN\n");
      const LResult accepted = m_lists.LButtonDown(point.x, point.y);
      m_pressActive = accepted != 0;
      return accepted;
    }
    case msg::kLButtonUp:
      platform::OutputDebugText("SetupDlg::WM_LBUTTONUP\n");
      m_pressActive = false;
      return m_lists.LButtonUp(point.x, point.y);
    case msg::kMouseLeave:
      if (!m_pressActive) m_lists.ClearHover();
      return 0;
    case msg::kKeyDown:
      return OnKeyDown(static_cast<int>(wParam), lParam);
    default:
      return 0;
  }
}

// The keyboard (window thread): Tab and Shift+Tab move the focus through the
// controls in reading order and the path box; Space and Return press the
// focused control as a click would; Escape is the close button. Returns 1
// when the key was used.
LResult SetupDlg::OnKeyDown(int key, LParam flags) {
  const bool inEdit = (flags & platform::kKeyInEditBox) != 0;
  switch (key) {
    case platform::vk::kTab:
      MoveFocus((flags & platform::kKeyShift) != 0, inEdit);
      return 1;
    case platform::vk::kSpace:
    case platform::vk::kReturn: {
      if (inEdit) return 0;
      ButtonCtrlEx* focused = m_lists.Focused();
      if (focused == nullptr) return 0;
      const LResult pressed = focused->PressByKey();
      if (m_window != nullptr) m_window->Invalidate();
      return pressed;
    }
    case platform::vk::kEscape:
      OnBtnClose();
      return 1;
    default:
      return 0;
  }
}

// One step of Tab: the stops are the focusable controls in reading order,
// with the path box (while shown) among them by its place.
void SetupDlg::MoveFocus(bool backward, bool inEdit) {
  std::vector<ButtonCtrlEx*> order = m_lists.FocusOrder();
  platform::EditBox* edit = m_controls.pathEdit;
  const bool editShown = edit != nullptr && edit->IsVisible() && edit->IsEnabled();
  constexpr ButtonCtrlEx* kEditStop = nullptr;
  if (editShown) {
    // Before the first control of a later row, or right of it in its own row
    // (rows as ControlLists::FocusOrder takes them).
    constexpr int kRowSpan = 12;
    const platform::Rect e = edit->Bounds();
    const int editMiddle = e.top + e.Height() / 2;
    auto at = std::find_if(order.begin(), order.end(), [&](const ButtonCtrlEx* c) {
      const CommonRect b = c->GetBounds();
      const int below = b.top + b.height / 2 - editMiddle;
      return below >= kRowSpan || (below > -kRowSpan && b.left > e.left);
    });
    order.insert(at, kEditStop);
  }
  if (order.empty()) return;
  const int count = static_cast<int>(order.size());
  int index = -1;
  if (inEdit && editShown) {
    index = static_cast<int>(std::find(order.begin(), order.end(), kEditStop) - order.begin());
  } else if (ButtonCtrlEx* focused = m_lists.Focused()) {
    auto it = std::find(order.begin(), order.end(), focused);
    if (it != order.end() && *it != kEditStop) index = static_cast<int>(it - order.begin());
  }
  int next;
  if (index < 0) next = backward ? count - 1 : 0;
  else next = (index + (backward ? count - 1 : 1)) % count;
  if (order[next] == kEditStop) {
    m_lists.SetFocused(nullptr);
    edit->Focus();
  } else {
    if (inEdit && m_window != nullptr) m_window->FocusClientArea();
    m_lists.SetFocused(order[next]);
  }
  if (m_window != nullptr) m_window->Invalidate();
}

LResult SetupDlg::OnCommand(WParam wParam, LParam lParam) {
  SetupControls& c = m_controls;
  SetupState& state = State();
  auto flip = [](CheckButtonCtrl* check) {
    if (check == nullptr) return false;
    check->SetCheck(!check->GetCheck());
    return check->GetCheck();
  };
  const std::string version = state.Header().Version();
  switch (platform::LowWord(wParam)) {
    case kIdCloseButton:
    case kIdCancelButton:
    case kIdFinishButton:
      OnBtnClose();
      return 1;
    case kIdMinimizeButton:
      if (m_window != nullptr) m_window->Minimize();
      return 1;
    case kIdMainButton:
      OnBtnInstall();
      return 1;
    case kIdCustomToggle:
      ShowOptions(flip(c.customToggle));
      return 1;
    case kIdAcceptCheck: {
      const bool accepted = flip(c.acceptCheck);
      if (c.mainButton != nullptr) c.mainButton->SetEnabled(accepted);
      return 1;
    }
    case kIdLicenseLink:
      OpenProductPage(kLicenceUrl + version);
      return 1;
    case kIdBrowseButton:
      OnBtnBrower();
      return 1;
    case kIdDesktopCheck:
      state.desktopChoice.store(flip(c.desktopCheck));
      return 1;
    case kIdJoinCheck:
      state.joinChoice.store(flip(c.joinCheck));
      return 1;
    case kIdProgramLink:
      OpenProductPage(kExperienceUrl + version);
      return 1;
    case kIdKeepConfigCheck:
      state.keepConfigChecked.store(flip(c.keepConfigCheck));
      return 1;
    case kIdUninstallButton:
      StartUninstall();
      return 1;
    default:
      return CommonDlg::OnCommand(wParam, lParam);
  }
}

void SetupDlg::OpenProductPage(const std::string& address) { platform::OpenWebPage(AddClientParams(address)); }

void SetupDlg::OnBtnInstall() {
  if (m_window != nullptr) m_window->KillTimer(kCountdownTimerId);
  const std::string boxPath = m_controls.pathEdit != nullptr ? m_controls.pathEdit->Text() : InstallPath();
  if (m_flow->OnBtnInstall(boxPath) == InstallAction::Started) StartAnimationThread();
  RequestFrame();
}

// The checks passed: the panel closes, the toggle and the version label go,
// and the check boxes' states become the install's choices.
void SetupDlg::OnInstallAccepted() {
  SetupControls& c = m_controls;
  ShowOptions(false);
  if (c.customToggle != nullptr) c.customToggle->SetVisible(false);
  if (c.versionLabel != nullptr) c.versionLabel->SetVisible(false);
  if (c.desktopCheck != nullptr) State().desktopBoxChecked.store(c.desktopCheck->GetCheck());
  if (c.joinCheck != nullptr) State().joinBoxChecked.store(c.joinCheck->GetCheck());
  RequestFrame();
}

void SetupDlg::OnBtnBrower() {
  std::string path = InstallPath();
  WriteLog("OnBtnBrower() path = %s", path.c_str());
  std::error_code error;
  if (!std::filesystem::exists(path, error)) CreateFolderPath(path);
  std::optional<std::string> chosen = platform::Windows().ChooseFolder(m_window, GetText(kTextChooseFolder), path,
                                                                            GetText(kTextOk));
  if (!chosen) {
    WriteLog("OnBtnBrower()NULL == idl, error = %p", static_cast<void*>(nullptr));
    return;
  }
  path = *chosen;
  const std::string keyName = State().Header().KeyName();
  if (!keyName.empty() && path.find(keyName) == std::string::npos) {
    if (path.empty() || path.back() != '/') path += '/';
    path += keyName;
  }
  State().SetInstallPath(path);
  if (m_controls.pathEdit != nullptr) m_controls.pathEdit->SetText(path);
}

void SetupDlg::OnBtnClose() {
  WriteLog("OnBtnClose(user close)");
  if (m_window != nullptr) m_window->SendMessage(msg::kClose, 0, 0);
}

// Every 1000 ms the label shows the seconds left (30 down to 0); the install
// starts at the 31st tick.
void SetupDlg::OnTimer(int id) {
  if (id != kCountdownTimerId) return;
  SetupState& state = State();
  const int seconds = state.countdownSeconds.load();
  if (m_controls.countdownLabel != nullptr) {
    m_controls.countdownLabel->SetCaption(ReplaceAll(GetText(kTextCountdown), "XXX", std::to_string(seconds)));
  }
  if (m_console) m_console->Countdown(seconds);
  if (state.countdownSeconds.fetch_sub(1) - 1 < 0) {
    if (m_window != nullptr) m_window->KillTimer(kCountdownTimerId);
    state.autoStarted.store(true);
    OnBtnInstall();
  }
}

// Closing during the download or the installation asks first (Yes/No).
bool SetupDlg::ConfirmQuit() {
  const std::string text = ReplaceAll(GetText(kTextConfirmQuit), "__PRODUCT_NAME__", State().Header().FullName());
  WriteLog("OnClose : %s", text.c_str());
  const int answer = platform::Windows().MessageBox(m_window, text, State().Header().DisplayName(),
                                                    platform::mb::kYesNo | platform::mb::kIconQuestion);
  WriteLog("OnClose : answer %s.", answer == platform::mb::kIdYes ? "Yes" : "No");
  m_lists.ClearHover();  // the pointer was the box's meanwhile
  return answer == platform::mb::kIdYes;
}

// Hides the window, stops the download, sends the final report (bounded, on
// the program clock), ends the painters and the dialog. The window stays
// hidden only as long as the report needs.
void SetupDlg::OnClose(bool ask) {
  SetupState& state = State();
  if (state.closing.load()) return;
  const bool working = state.eInstall.load() == kStageWorking || m_flow->Uninstaller().Running();
  if (ask && working && IsSilent() == 0 && !ConfirmQuit()) return;
  // The work may have ended and closed the run while the question was open.
  if (state.closing.load()) return;
  SetCloseTarget(nullptr);
  WriteLog("OnClose : closing the setup.");
  if (m_window != nullptr) m_window->Hide();
  if (m_window != nullptr) m_window->KillTimer(kCountdownTimerId);
  m_flow->Close();
  StopPaintThread();
  StopAnimationThread();
  if (m_window != nullptr) m_window->EndDialog(0);
}

void SetupDlg::SetCloseTarget(platform::Window* window) {
  std::lock_guard lock(m_closeMutex);
  m_closeTarget = window;
}

// Any thread: the closing sequence runs on the window's thread.
void SetupDlg::RequestClose() {
  std::lock_guard lock(m_closeMutex);
  if (m_closeTarget != nullptr) m_closeTarget->PostMessage(msg::kClose, kCloseWithoutAsking, 0);
}

void SetupDlg::StartPaintThread() {
  if (!m_paintThreadEnabled || m_paintThread.joinable()) return;
  m_paintThread = std::thread([this] { PaintThreadBody(); });
}

void SetupDlg::StopPaintThread() {
  State().closing.store(true);
  m_paintWake.Notify();
  if (m_paintThread.joinable()) m_paintThread.join();
}

void SetupDlg::RequestFrame() {
  m_paintWake.Notify();
  m_animationWake.Notify();
}

LResult SetupDlg::DialogProc(platform::Window& window, std::uint32_t message, WParam wParam, LParam lParam) {
  const LResult r = CommonDlg::DialogProc(window, message, wParam, lParam);
  if (message != msg::kPaint && message != msg::kEraseBackground) RequestFrame();
  return r;
}

bool SetupDlg::PageMoves() const {
  return State().eInstall.load() == kStageWorking;
}

std::uint64_t SetupDlg::ShownStateKey() const {
  const SetupState& s = State();
  std::uint64_t key = static_cast<std::uint32_t>(s.eInstall.load());
  key = key * 31 + (s.downloadFinished.load() ? 1 : 0);
  key = key * 31 + static_cast<std::uint32_t>(s.animationMode.load());
  key = key * 131 + static_cast<std::uint32_t>(s.downloadPercent.load());
  key = key * 1031 + static_cast<std::uint32_t>(s.installProgress.load());
  key = key * 131 + static_cast<std::uint32_t>(s.uninstallProgress.load());
  return key;
}

// The paint thread. A page that moves is composed at its pace: 100 frames a
// second for the install animation; the download page's ring and figures
// move by whole percents and once a second. A page that does not move is
// composed when something on it changes and not otherwise; once a second the
// thread looks at the flow's fields in case one changed without a call.
void SetupDlg::PaintThreadBody() {
  constexpr std::chrono::milliseconds kStillLook{1000};
  std::uint64_t shownKey = 0;
  bool compose = true;
  while (!State().closing.load()) {
    if (compose) {
      shownKey = ShownStateKey();
      OnPaint();
    }
    if (PageMoves()) {
      const bool animating = State().downloadFinished.load();
      platform::SleepMs(animating ? 10 : 50);
      compose = true;
      continue;
    }
    const bool asked = m_paintWake.WaitFor(kStillLook);
    compose = asked || ShownStateKey() != shownKey;
  }
}

std::unique_ptr<SetupDlg>& SetupDlgInstance() {
  static std::unique_ptr<SetupDlg> instance;
  return instance;
}

namespace {

// Forwards to the process-wide setup window object, after the drop shadow
// that follows this window has seen the message.
class SetupProcedure : public platform::DialogProcedure {
 public:
  LResult HandleMessage(platform::Window& window, std::uint32_t message, WParam wParam, LParam lParam) override {
    CWndShadow& shadow = SetupWindowShadow();
    shadow.AttachShadow(window);
    shadow.ShadowParentProc(window, message, wParam, lParam);
    SetupDlg* dialog = SetupDlgInstance().get();
    if (dialog == nullptr) return 0;
    return dialog->DialogProc(window, message, wParam, lParam);
  }
};

}  // namespace

platform::DialogProcedure& SetupDialogProcedure() {
  static SetupProcedure procedure;
  return procedure;
}

}  // namespace orvane
