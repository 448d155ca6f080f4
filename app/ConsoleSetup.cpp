#include "app/ConsoleSetup.h"

#include <unistd.h>

#include <csignal>

#include "app/ExitStatus.h"
#include "app/Log.h"
#include "app/ProductInfo.h"
#include "app/StartupSettings.h"
#include "install/PackageInstaller.h"
#include "platform/Clock.h"
#include "ui/LanguageService.h"

namespace orvane {
namespace {

constexpr std::uint32_t kTickMs = 1000;
// How long the end of the run waits for a worker that still runs (a stopped download ends at once).
constexpr std::uint32_t kWorkerEndWaitMs = 10000;
constexpr int kTextCountdown = 49;

std::string Megabytes(std::uint32_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MB", bytes / 1048576.0);
  return text;
}

}  // namespace

ConsoleSetup::ConsoleSetup(std::FILE* out, InstallCheckSystem system)
    : progress_(out, ::isatty(::fileno(out)) == 1), flow_(std::make_unique<SetupFlow>(*this, std::move(system))) {}

ConsoleSetup::~ConsoleSetup() { flow_.reset(); }

int ConsoleSetup::Run(bool& threadsLeft) {
  threadsLeft = false;
  SetupFlow& flow = *flow_;
  SetupState& state = flow.State();
  flow.Initialise();
  if (GetRunMode() == 1) {
    flow.StartUninstall();
  } else if (IsSilent()) {
    flow.OnBtnInstall("");
  } else if (Countdown()) {
    state.autoStarted.store(true);
    flow.OnBtnInstall(state.InstallPath());
  }
  WaitForEnd();
  WriteLog("OnClose : closing the setup.");
  flow.Close();
  const std::uint32_t start = platform::GetTickCount32();
  while (flow.WorkerRunning() && platform::GetTickCount32() - start < kWorkerEndWaitMs) platform::SleepMs(50);
  threadsLeft = flow.WorkerRunning();

  int status = 0;
  {
    std::lock_guard lock(mutex_);
    status = signal_ == SIGINT ? kExitInterrupted : signal_ == SIGTERM ? kExitTerminated : -1;
  }
  if (status < 0) status = ExitStatusOf(state.Outcome());
  PrintSummary(status);
  return status;
}

// As the window's timer: every 1000 ms the label shows the seconds left (30
// down to 0) and the count goes down; the install starts at the 31st tick.
bool ConsoleSetup::Countdown() {
  SetupState& state = flow_->State();
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      if (changed_.wait_for(lock, platform::ProgramClock().RealDuration(kTickMs), [this] { return closeRequested_; })) {
        return false;
      }
    }
    const int seconds = state.countdownSeconds.load();
    const std::string text = ReplaceAll(GetText(kTextCountdown), "XXX", std::to_string(seconds));
    progress_.Update("countdown", (30 - seconds) * 100 / 30, text);
    if (state.countdownSeconds.fetch_sub(1) - 1 < 0) return true;
  }
}

void ConsoleSetup::WaitForEnd() {
  std::unique_lock lock(mutex_);
  while (!closeRequested_) {
    lock.unlock();
    const bool ended = ActionEnded();
    lock.lock();
    if (ended) return;
    changed_.wait_for(lock, std::chrono::milliseconds(50));
  }
}

// The action ends with its worker; a refused install starts none.
bool ConsoleSetup::ActionEnded() { return !flow_->WorkerRunning(); }

void ConsoleSetup::CloseForSignal(int signal) {
  {
    std::lock_guard lock(mutex_);
    if (signal_ != 0) {
      // A second signal while closing: the person insists; end at once.
      WriteLog("Signal %d again : exit now.", signal);
      ::_exit(signal_ == SIGINT ? kExitInterrupted : kExitTerminated);
    }
    WriteLog("Signal %d : closing the setup.", signal);
    signal_ = signal;
    closeRequested_ = true;
  }
  changed_.notify_all();
}

void ConsoleSetup::RequestClose() {
  {
    std::lock_guard lock(mutex_);
    closeRequested_ = true;
  }
  changed_.notify_all();
}

void ConsoleSetup::UpdateCtrlStatus(int view) {
  if (view == kViewRetry) progress_.Line("Download failed.");
}

std::string ConsoleSetup::DownloadText() const {
  const SetupState& state = flow_->State();
  const std::uint32_t bytes = state.downloadedBytes.load();
  const std::uint32_t elapsed = platform::GetTickCount32() - state.downloadStartTick.load();
  const double speed = elapsed > 0 ? bytes * 1000.0 / elapsed : 0.0;
  char text[160];
  std::snprintf(text, sizeof text, "Downloading %3d%%  %s of %s  %.1f MB/s  %d mirror%s", state.downloadPercent.load(),
                Megabytes(bytes).c_str(), Megabytes(state.totalBytes.load()).c_str(), speed / 1048576.0,
                state.mirrorsInUse.load(), state.mirrorsInUse.load() == 1 ? "" : "s");
  return text;
}

void ConsoleSetup::OnProgress() {
  const SetupState& state = flow_->State();
  if (state.installPage.load() == 0) {
    const int percent = state.uninstallProgress.load();
    progress_.Update("uninstall", percent, "Uninstalling " + std::to_string(percent) + "%");
  } else if (!state.PackagePath().empty()) {
    const int percent = state.installProgress.load() / 10;
    progress_.Update("install", percent, "Installing " + std::to_string(percent) + "%");
  } else {
    progress_.Update("download", state.downloadPercent.load(), DownloadText());
  }
}

void ConsoleSetup::UpdateUninstallStatus(int display) {
  if (display == kUninstallWorking) OnProgress();
}

void ConsoleSetup::ShowSystemMessage(const std::string& caption, const std::string& text) {
  WriteLog("%s : %s", caption.c_str(), text.c_str());
  progress_.Line(caption + ": " + text);
}

void ConsoleSetup::ShowSkinMessage(const std::string& title, const std::string& text, const std::string&) {
  WriteLog("%s : %s", title.c_str(), text.c_str());
  progress_.Line(title + ": " + text);
}

void ConsoleSetup::PrintSummary(int status) {
  const SetupState& state = flow_->State();
  switch (state.Outcome()) {
    case RunOutcome::Installed:
      progress_.Line(std::string(GetProductInfo()->GetFullName()) + " is installed in " + GetInstallPath() + ".");
      break;
    case RunOutcome::Uninstalled:
      progress_.Line(std::string(GetProductInfo()->GetFullName()) + " is uninstalled.");
      break;
    case RunOutcome::DownloadFailed:
      progress_.Line("The download failed (" + state.DownloadResultName() + ").");
      break;
    case RunOutcome::InstallFailed:
      progress_.Line("The installation failed.");
      break;
    case RunOutcome::UninstallFailed:
      progress_.Line("The uninstall left the folder or the uninstall entry behind.");
      break;
    case RunOutcome::ChecksFailed:
      progress_.Line("The installation folder or the system was refused.");
      break;
    case RunOutcome::None:
      progress_.Line("Closed before the work ended.");
      break;
  }
  progress_.Line("Exit status " + std::to_string(status) + ".");
}

}  // namespace orvane
