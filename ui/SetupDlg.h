#pragma once
// The setup window: a borderless, bitmap-skinned dialog of 622 × 405 pixels
// (622 × 580 with the options panel open) holding the install page (or the
// uninstall page), its fonts, the pictures it composes frames from, and the
// routing of mouse messages to its controls. Frames are rendered by OnPaint,
// from the window's thread (kPaint) and from the paint thread.
//
// Threads: initialisation, messages and commands run on the window's thread;
// the paint thread calls OnPaint every 50 ms while the download page moves,
// every 10 ms for the install animation, and otherwise sleeps until something
// on the page changes (RequestFrame); the animation thread composes the
// install picture and hands it to the painters through two back buffers, and
// sleeps while it has nothing to compose or nowhere to put it; the flow
// fields the painters read are atomics.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "flow/SetupFlow.h"
#include "flow/SetupView.h"
#include "platform/Canvas.h"
#include "platform/Window.h"
#include "ui/BMData.h"
#include "ui/BackBuffers.h"
#include "ui/InstallAnimation.h"
#include "ui/ButtonColorCtrlEx.h"
#include "ui/ButtonCtrlEx.h"
#include "ui/CheckButtonCtrl.h"
#include "ui/CheckButtonCtrlEx.h"
#include "ui/CommonDlg.h"
#include "ui/ControlLists.h"
#include "ui/HyLinkCtrlEx.h"
#include "ui/ProcessCtrl.h"
#include "ui/SetupGeometry.h"
#include "ui/StaticCtrl.h"
#include "ui/WakeSignal.h"

namespace orvane {

class ConsoleReport;
class IDownloader;

// Command ids of the setup window's controls.
enum SetupControlId : int {
  kIdCloseButton = 1612,
  kIdMinimizeButton = 1613,
  kIdMainButton = 1614,
  kIdCustomToggle = 1615,
  kIdAcceptCheck = 1616,
  kIdLicenseLink = 1617,
  kIdPathEdit = 1618,  // change notifications of the path box
  kIdBrowseButton = 1619,
  kIdDesktopCheck = 1620,
  kIdJoinCheck = 1622,
  kIdProgramLink = 1623,
  kIdKeepConfigCheck = 1624,
  kIdUninstallButton = 1625,
  kIdCancelButton = 1626,
  kIdFinishButton = 1627,
};

// The countdown's timer.
inline constexpr int kCountdownTimerId = 1;

// WM_CLOSE's wParam when the run itself closes the window (its action ended,
// a signal): the closing sequence then runs without asking the person first.
inline constexpr WParam kCloseWithoutAsking = 1;

// The pictures kept for composition, by role.
enum SetupPicture : int {
  kPictureLogo = 0,          // 190, logo without ring
  kPictureInstallLogo = 1,   // 132
  kPictureMascot = 2,        // 133
  kPictureLogoRing = 3,      // 183, logo with full ring
  kPictureLogoGrey = 4,      // 182, failed download
  kPictureSpare = 5,         // never loaded
  kPictureDot = 6,           // 184
  kPictureBackground = 7,    // 185, the full 622 × 405 background
  kPictureCount = 8,
};

// The controls of both pages; null for those the built page does not have.
struct SetupControls {
  ButtonColorCtrlEx* mainButton = nullptr;
  StaticCtrl* logoPicture = nullptr;
  StaticCtrl* countdownLabel = nullptr;
  CheckButtonCtrlEx* customToggle = nullptr;
  CheckButtonCtrlEx* acceptCheck = nullptr;
  HyLinkCtrlEx* licenseLink = nullptr;
  ButtonCtrlEx* browseButton = nullptr;
  CheckButtonCtrlEx* desktopCheck = nullptr;
  CheckButtonCtrlEx* joinCheck = nullptr;
  HyLinkCtrlEx* programLink = nullptr;
  ButtonCtrlEx* closeButton = nullptr;
  ButtonCtrlEx* minimizeButton = nullptr;
  StaticCtrl* headerLogo = nullptr;
  StaticCtrl* headerLogoDark = nullptr;
  StaticCtrl* versionLabel = nullptr;
  // uninstall page
  StaticCtrl* uninstallQuestion = nullptr;
  StaticCtrl* uninstallPicture = nullptr;
  CheckButtonCtrl* keepConfigCheck = nullptr;
  StaticCtrl* keepConfigLabel = nullptr;
  ButtonCtrlEx* uninstallButton = nullptr;
  ButtonCtrlEx* cancelButton = nullptr;
  ProcessCtrl* uninstallProgress = nullptr;
  // the one standard child window
  platform::EditBox* pathEdit = nullptr;
  platform::Rect pathEditRect{44, 460, 549, 486};
};

// The fonts the window makes for itself and its controls.
struct SetupFonts {
  platform::Font big;         // install percentage
  platform::Font status;      // download page texts
  platform::Font mainButton;
  platform::Font countdown;
  platform::Font small;       // version label
  platform::Font toggle;      // the "Custom" toggle's own
  platform::Font panel;       // check boxes and links of the panel
  platform::Font linkHover;   // links under the mouse (underlined)
  platform::Font edit;        // path box
  platform::Font question;    // uninstall question
  platform::Font label;       // keep-configuration label
  platform::Font pageButton;  // uninstall page buttons
};

class SetupDlg : public CommonDlg, public SetupView {
 public:
  static constexpr int kDesignWidth = 622;
  static constexpr int kDesignHeight = 405;
  static constexpr int kPanelHeight = 175;  // the options panel adds this to the height
  static constexpr int kBottomBandTop = 338;

  // `system`: what the install checks ask of the machine (tests replace it).
  explicit SetupDlg(InstallCheckSystem system = InstallCheckSystem::Real());
  ~SetupDlg() override;

  // --- CommonDlg
  LResult OnInitDialog(platform::Window& window) override;
  LResult OnMessage(std::uint32_t message, WParam wParam, LParam lParam) override;
  // Every message, then a frame for what it changed (a hover, a press, a key,
  // the countdown's tick); a paint message paints by itself.
  LResult DialogProc(platform::Window& window, std::uint32_t message, WParam wParam, LParam lParam) override;
  LResult OnCommand(WParam wParam, LParam lParam) override;
  // Renders one frame of the current page (paint thread or window thread).
  void OnPaint() override;

  // --- composition
  // Creates every control of the chosen page, fills both lists (window thread).
  void BuildPages();
  void BuildOptionsPanel();
  // Opens (622 × 580) or closes (622 × 405) the options panel.
  void ShowOptions(bool open);
  // Which controls show in a view of the install page (StatusView); view 2
  // re-skins it. Window or worker thread. In an unattended run the finish and
  // retry views end the run.
  void UpdateCtrlStatus(int view) override;
  // The working view (controls hidden), but only while the run is working:
  // what the install animation's still picture asks for. A failure or finish
  // shown before it comes keeps its buttons ("Try Again" among them).
  void ShowWorkingView();
  // The face of the window's fonts.
  static const char* GetFontFace();

  // --- the flow's other calls (SetupView)
  void OnProgress() override;
  void UpdateUninstallStatus(int display) override;
  void ShowSystemMessage(const std::string& caption, const std::string& text) override;
  void ShowSkinMessage(const std::string& title, const std::string& text, const std::string& button) override;
  void OnInstallAccepted() override;
  void RequestClose() override;
  // With a console report (a headless run) the run's last lines say how it ended.
  bool PrintsOutcome() const override { return m_console != nullptr; }

  // --- commands of the window
  void OnBtnInstall();
  void OnBtnBrower();
  void OnBtnClose();
  LResult OnKeyDown(int key, LParam flags);
  void MoveFocus(bool backward, bool inEdit);
  void OnTimer(int id);
  // The closing sequence (WM_CLOSE). During the work a close the person asked
  // for is confirmed first (text 10, Yes/No); `ask` false closes at once.
  void OnClose(bool ask = true);
  // The uninstall page's Uninstall button: the working display, then the worker.
  void StartUninstall();
  // Opens a web page of the product with the client parameters (licence, programme).
  void OpenProductPage(const std::string& address);

  // --- accessibility
  // What a screen reader is told of the page shown now: its controls with
  // their roles, names, states and values (platform/Accessible.h).
  std::vector<platform::AccessibleItem> AccessibleItems() const;
  // An item's action: what a click on the control does (window thread).
  bool DoAccessibleAction(int id);

  // --- the run
  SetupFlow& Flow() { return *m_flow; }
  SetupState& State() { return m_flow->State(); }
  const SetupState& State() const { return m_flow->State(); }
  // A run that nobody watches (the headless window): it takes the button it
  // is offered (the countdown installs, the uninstall proceeds) and the
  // finish or retry view ends it. Set before the window initialises.
  void SetUnattended(bool unattended) {
    m_unattended = unattended;
    State().unattended.store(unattended);
  }
  bool Unattended() const { return m_unattended; }
  // Progress lines for a run without a visible window, on `out` (stderr). Set
  // before the window initialises.
  void SetConsoleReport(std::FILE* out);
  ConsoleReport* Console() const { return m_console.get(); }

  // --- what the window holds (tests and painters)
  const SetupControls& Controls() const { return m_controls; }
  const ControlLists& Lists() const { return m_lists; }
  const SetupFonts& Fonts() const { return m_fonts; }
  const SetupGeometry& Geometry() const { return m_geometry; }
  const BMData& Picture(SetupPicture role) const { return m_pictures[role]; }
  std::string InstallPath() const;
  bool OptionsOpen() const;
  int InstallState() const { return State().eInstall.load(); }
  // Test seam: the install state the painters follow.
  void SetInstallState(int state) {
    State().eInstall.store(state);
    RequestFrame();
  }
  // Whether OnInitDialog starts the paint thread (on by default; tests paint by hand).
  void SetPaintThreadEnabled(bool enabled) { m_paintThreadEnabled = enabled; }
  // Asks the paint thread for a frame: something the page shows changed
  // (any thread). Wake-ups that come before the frame is composed make one frame.
  void RequestFrame();
  // Frames composed so far by either painter.
  std::uint64_t FramesComposed() const { return m_framesComposed.load(); }

  // --- what the working pages read (any thread)
  // The downloader whose status the download page shows: the running
  // attempt's, else the one shown by SetDownloader (a scripted one in
  // tests); nullptr for none.
  void SetDownloader(std::shared_ptr<IDownloader> downloader);
  std::shared_ptr<IDownloader> CurrentDownloader();

  // --- the install animation
  // Starts the animation thread (first install action; again does nothing).
  void StartAnimationThread();
  // Sets closing and joins the animation thread.
  void StopAnimationThread();
  // Frames the animation thread has handed to the back buffers so far.
  std::uint64_t AnimationFramesHanded() const { return m_framesHanded.load(); }
  const BackBuffers* GetBackBuffers() const { return m_backBuffers.get(); }
  // The composer of the working picture (exists from window initialisation).
  InstallAnimation* Animation() { return m_animation.get(); }

 protected:
  // --- page painters (each renders and presents one whole frame)
  void PaintWelcomePage();
  void PaintDownloadPage();
  void PaintInstallPage();
  void PaintFinishPage();
  // Copies a frame to the window, leaving out the path box while it shows.
  void PresentFrame(const platform::Canvas& frame, bool panelOpen);

 private:
  void CreateFonts();
  void LoadPictures();
  void BuildInstallPage();
  void BuildUninstallPage();
  void BuildCommonControls();
  void CreatePathEdit();
  void ApplyFinishSkin();
  // Shows the controls of a status view of the install page (any thread).
  void ApplyStatusView(int view);
  CommonRect MainButtonRect() const;
  void StartPaintThread();
  void StopPaintThread();
  void PaintThreadBody();
  // Whether the shown page moves by itself (the download page's ring and
  // figures, the install animation): the paint thread then keeps its pace.
  bool PageMoves() const;
  // The flow fields the pages show, in one number: the paint thread's look
  // at them when it wakes without being asked.
  std::uint64_t ShownStateKey() const;
  void PaintDownloadProgress();
  void PaintDownloadFailed();
  void PaintFailedView(int textId);
  void CreateFrameBuffers();
  // Pixels of one install-page frame at m_frameScale.
  std::size_t FramePixels() const;
  void AnimationThreadBody();
  void ComposeStillPicture(const PixelFrame& frame);
  void ComposeFinalPicture(const PixelFrame& frame);
  template <typename T>
  T* Make(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);

  void ShowVersionText();
  // Publishes AccessibleItems to the window (painters, under the paint lock).
  void PublishAccessible();
  void Dispatch();
  bool ConfirmQuit();
  void SetCloseTarget(platform::Window* window);

  // The flow first: the controls and threads below go before it, and its
  // workers are joined when it goes.
  std::unique_ptr<SetupFlow> m_flow;
  std::unique_ptr<ConsoleReport> m_console;
  bool m_unattended = false;
  bool m_pressActive = false;  // a control accepted the last press (window thread)
  // The window RequestClose posts to: set at initialisation, cleared when the
  // closing sequence begins or the window goes, so no late worker posts to a
  // window that no longer exists.
  std::mutex m_closeMutex;
  platform::Window* m_closeTarget = nullptr;
  std::atomic<bool> m_uninstallStarted{false};

  SetupControls m_controls;
  ControlLists m_lists;
  std::vector<std::unique_ptr<CommonCtrl>> m_owned;
  SetupFonts m_fonts;
  std::array<BMData, kPictureCount> m_pictures;
  SetupGeometry m_geometry;

  mutable std::mutex m_downloaderMutex;  // guards m_downloader
  std::shared_ptr<IDownloader> m_downloader;

  // Frame buffers (W × H pixels). The download frame and the display buffer
  // are the painters' (under the paint lock); the animation frame is the
  // animation thread's; the back buffers pass frames between them.
  std::vector<std::uint32_t> m_downloadFrame;
  // The device scale of the install page's frames: the window's when the
  // buffers were made (OnInitDialog); fixed afterwards.
  int m_frameScale = 1;
  std::vector<std::uint32_t> m_displayBuffer;
  std::vector<std::uint32_t> m_animationFrame;
  std::unique_ptr<BackBuffers> m_backBuffers;
  std::unique_ptr<InstallAnimation> m_animation;
  std::atomic<std::uint64_t> m_framesHanded{0};
  // The animation thread sleeps on it: the painters took a frame, the mode
  // may have changed, or the window closes.
  WakeSignal m_animationWake;

  // The status line the last frame drew (download and failure views; empty
  // on the other pages), told to screen readers. Under the paint lock.
  std::string m_statusText;
  std::mutex m_paintMutex;  // one painter at a time (paint thread and window thread)
  // One status view applied at a time, its stage check included.
  std::mutex m_statusViewMutex;
  bool m_paintThreadEnabled = true;
  // The paint thread sleeps on it while its page does not move.
  WakeSignal m_paintWake;
  std::atomic<std::uint64_t> m_framesComposed{0};
  std::thread m_paintThread;
  std::thread m_animationThread;
};

// The process-wide setup window object; replacing it deletes the old one.
std::unique_ptr<SetupDlg>& SetupDlgInstance();
// The setup window's dialog procedure: forwards every message to the
// process-wide SetupDlg and answers 0 while there is none.
platform::DialogProcedure& SetupDialogProcedure();

}  // namespace orvane
