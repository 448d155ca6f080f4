// SetupDlg: initialisation, messages, commands, the paint thread, and the
// process-wide instance with its dialog procedure.
#include "ui/SetupDlg.h"

#include <filesystem>

#include "app/FolderHelpers.h"
#include "app/Log.h"
#include "app/ProductInfo.h"
#include "app/StartupSettings.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/Resources.h"
#include "platform/WindowSystem.h"
#include "ui/CWndShadow.h"
#include "ui/LanguageService.h"

namespace orvane {

namespace msg = platform::msg;

namespace {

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

SetupDlg::SetupDlg() {
  useDesignSize = 1;
  designWidth = kDesignWidth;
  designHeight = kDesignHeight;
  closeFlags = 0;
}

SetupDlg::~SetupDlg() {
  StopPaintThread();
  StopAnimationThread();
}

LResult SetupDlg::OnInitDialog(platform::Window& window) {
  CommonDlg::OnInitDialog(window);
  const std::shared_ptr<IProductInfo>& product = GetProductInfo();
  const std::string fullName = product ? product->GetFullName() : "";
  window.SetTitle(fullName + " Installer");
  if (const platform::Bitmap* icon = WindowIcon()) window.SetIcon(*icon);
  LoadLanguage(fullName.c_str(), 0);
  CreateFonts();
  LoadPictures();
  CreateFrameBuffers();
  BuildPages();
  if (m_controls.versionLabel != nullptr && product) {
    m_controls.versionLabel->SetCaption(product->GetVersionLabel());
    m_controls.versionLabel->SetVisible(true);
  }
  StartPaintThread();
  if (IsSilent() == 0 && installPage == 1) window.SetTimer(kCountdownTimerId, 1000);
  return 1;
}

LResult SetupDlg::OnMessage(std::uint32_t message, WParam wParam, LParam lParam) {
  const platform::Point point = platform::PointFromLParam(lParam);
  switch (message) {
    case msg::kClose:
      OnClose();
      return 1;
    case msg::kEraseBackground:
      return 1;
    case msg::kTimer:
      OnTimer(static_cast<int>(wParam));
      return 0;
    case msg::kMouseMove:
      m_lists.MouseMove(point.x, point.y, (wParam & platform::kMkLButton) != 0);
      return 0;
    case msg::kLButtonDown:
      platform::OutputDebugText("SetupDlg::WM_LBUTTONDOWN\n");
      return m_lists.LButtonDown(point.x, point.y);
    case msg::kLButtonUp:
      platform::OutputDebugText("SetupDlg::WM_LBUTTONUP\n");
      return m_lists.LButtonUp(point.x, point.y);
    default:
      return 0;
  }
}

LResult SetupDlg::OnCommand(WParam wParam, LParam lParam) {
  SetupControls& c = m_controls;
  auto flip = [](CheckButtonCtrl* check) {
    if (check == nullptr) return false;
    check->SetCheck(!check->GetCheck());
    return check->GetCheck();
  };
  switch (platform::LowWord(wParam)) {
    case kIdCloseButton:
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
    case kIdBrowseButton:
      OnBtnBrower();
      return 1;
    case kIdDesktopCheck:
      flip(c.desktopCheck);
      return 1;
    case kIdJoinCheck:
      flip(c.joinCheck);
      return 1;
    case kIdKeepConfigCheck:
      flip(c.keepConfigCheck);
      return 1;
    case kIdCancelButton:
    case kIdFinishButton:
      OnBtnClose();
      return 1;
    default:
      return CommonDlg::OnCommand(wParam, lParam);
  }
}

void SetupDlg::OnBtnInstall() {
  if (m_window != nullptr) m_window->KillTimer(kCountdownTimerId);
  WriteLog("SetupDlg::OnBtnInstall, eInstall(%d).\n", eInstall.load());
}

void SetupDlg::OnBtnBrower() {
  std::string path = InstallPath();
  WriteLog("OnBtnBrower() path = %s", path.c_str());
  std::error_code error;
  if (!std::filesystem::exists(path, error)) CreateFolderPath(path);
  std::optional<std::string> chosen = platform::Windows().ChooseFolder(m_window, GetText(17), path);
  if (!chosen) {
    WriteLog("OnBtnBrower()NULL == idl, error = %p", static_cast<void*>(nullptr));
    return;
  }
  path = *chosen;
  const std::shared_ptr<IProductInfo>& product = GetProductInfo();
  const std::string keyName = product ? product->GetKeyName() : "";
  if (!keyName.empty() && path.find(keyName) == std::string::npos) {
    if (path.empty() || path.back() != '/') path += '/';
    path += keyName;
  }
  {
    std::lock_guard lock(m_pathMutex);
    m_installPath = path;
  }
  if (m_controls.pathEdit != nullptr) m_controls.pathEdit->SetText(path);
}

void SetupDlg::OnBtnClose() {
  WriteLog("OnBtnClose(user close)");
  if (m_window != nullptr) m_window->SendMessage(msg::kClose, 0, 0);
}

void SetupDlg::OnTimer(int id) {
  if (id != kCountdownTimerId) return;
  if (m_controls.countdownLabel != nullptr) {
    m_controls.countdownLabel->SetCaption(
        ReplaceAll(GetText(49), "XXX", std::to_string(countdownSeconds.load())));
  }
  if (countdownSeconds.fetch_sub(1) - 1 < 0) {
    if (m_window != nullptr) m_window->KillTimer(kCountdownTimerId);
    OnBtnInstall();
  }
}

void SetupDlg::OnClose() {
  if (m_window != nullptr) m_window->Hide();
  closing.store(true);
  StopPaintThread();
  StopAnimationThread();
  if (m_window != nullptr) m_window->EndDialog(0);
}

void SetupDlg::StartPaintThread() {
  if (!m_paintThreadEnabled || m_paintThread.joinable()) return;
  m_paintThread = std::thread([this] { PaintThreadBody(); });
}

void SetupDlg::StopPaintThread() {
  closing.store(true);
  if (m_paintThread.joinable()) m_paintThread.join();
}

void SetupDlg::PaintThreadBody() {
  while (!closing.load()) {
    OnPaint();
    platform::SleepMs(eInstall.load() == 1 ? 10 : 50);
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
