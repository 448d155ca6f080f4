// SetupDlg as the setup flow's view: the status views, progress, messages and
// the uninstall page's displays, which the workers ask for from their threads.
#include <cstdio>

#include "flow/ConsoleReport.h"
#include "core/Log.h"
#include "core/StartupSettings.h"
#include "platform/WindowSystem.h"
#include "core/LanguageService.h"
#include "ui/SetupDlg.h"
#include "ui/SkinMessageBox.h"

namespace orvane {
namespace {

constexpr int kTextUninstalling = 25;
constexpr int kTextUninstallDone = 26;
constexpr int kTextFinish = 27;
constexpr int kTextOk = 11;
constexpr int kTextUninstallFailed = 52;

void Show(CommonCtrl* control, bool visible) {
  if (control != nullptr) control->SetVisible(visible);
}

}  // namespace

// The console's summary says how the run ended (once); the views print nothing.
void SetupDlg::UpdateCtrlStatus(int view) {
  {
    std::lock_guard lock(m_statusViewMutex);
    ApplyStatusView(view);
  }
  RequestFrame();
}

// The worker stores the stage before it shows a view, so a stage other than
// working seen under the lock means a later view is up or on its way.
void SetupDlg::ShowWorkingView() {
  {
    std::lock_guard lock(m_statusViewMutex);
    if (State().eInstall.load() != kStageWorking) return;
    ApplyStatusView(kViewWorking);
  }
  RequestFrame();
}

void SetupDlg::OnProgress() {
  if (m_controls.uninstallProgress != nullptr) m_controls.uninstallProgress->SetPos(State().uninstallProgress.load());
  if (m_console) m_console->Progress();
  RequestFrame();
}

void SetupDlg::UpdateUninstallStatus(int display) {
  // Whichever way this returns, the painters show what it changed.
  struct FrameAfter {
    SetupDlg* dialog;
    ~FrameAfter() { dialog->RequestFrame(); }
  } frameAfter{this};
  SetupControls& c = m_controls;
  if (display == kUninstallWorking) {
    if (c.uninstallProgress != nullptr) c.uninstallProgress->SetPos(0);
    if (c.uninstallQuestion != nullptr) c.uninstallQuestion->SetCaption(GetText(kTextUninstalling));
    if (m_console) m_console->Progress();
    return;
  }
  if (display != kUninstallDone && display != kUninstallFailed) return;
  const bool failed = display == kUninstallFailed;
  if (c.uninstallProgress != nullptr) c.uninstallProgress->SetPos(100);
  Show(c.uninstallProgress, false);
  Show(c.keepConfigLabel, false);
  // A refused or incomplete uninstall says so, and its button only closes ("OK", not "Finish").
  if (c.cancelButton != nullptr) {
    c.cancelButton->SetId(kIdFinishButton);
    c.cancelButton->SetCaption(GetText(failed ? kTextOk : kTextFinish));
    c.cancelButton->SetVisible(true);
  }
  if (c.uninstallQuestion != nullptr) {
    c.uninstallQuestion->SetCaption(GetText(failed ? kTextUninstallFailed : kTextUninstallDone));
  }
  if (m_console && !failed) m_console->Progress();
}

// The Uninstall button (or the start of a silent or unattended uninstall):
// the working display, then the worker. Window thread; once.
void SetupDlg::StartUninstall() {
  SetupControls& c = m_controls;
  if (m_uninstallStarted.exchange(true)) return;
  for (CommonCtrl* control : std::initializer_list<CommonCtrl*>{c.keepConfigCheck, c.keepConfigLabel, c.uninstallButton,
                                                                 c.cancelButton, c.minimizeButton, c.closeButton}) {
    Show(control, false);
  }
  if (c.keepConfigLabel != nullptr) {
    const CommonRect r = c.keepConfigLabel->GetBounds();
    c.keepConfigLabel->SetBounds(10, 348, r.right, 378);
    c.keepConfigLabel->SetCaption(GetText(kTextUninstalling));
    c.keepConfigLabel->SetVisible(true);
  }
  if (c.uninstallProgress != nullptr) {
    c.uninstallProgress->SetPos(0);
    c.uninstallProgress->SetVisible(true);
  }
  if (c.keepConfigCheck != nullptr) State().keepConfigChecked.store(c.keepConfigCheck->GetCheck());
  m_flow->StartUninstall();
}

// A system message box with one OK button (the worker's failure messages).
void SetupDlg::ShowSystemMessage(const std::string& caption, const std::string& text) {
  platform::Windows().MessageBox(m_window, text, caption, platform::mb::kOk | platform::mb::kIconError);
}

// The install checks' skinned message box (window thread).
void SetupDlg::ShowSkinMessage(const std::string& title, const std::string& text, const std::string& button) {
  WriteLog("Install check : %s", text.c_str());
  ShowSkinMessageBox(m_window, title, text, button);
  m_lists.ClearHover();  // the pointer was the box's meanwhile
}

}  // namespace orvane
