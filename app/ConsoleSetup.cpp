#include "app/ConsoleSetup.h"

#include <unistd.h>

#include <csignal>

#include "flow/ExitStatus.h"
#include "core/Log.h"
#include "core/ProductInfo.h"
#include "core/StartupSettings.h"
#include "install/PackageInstaller.h"
#include "platform/Clock.h"
#include "core/LanguageService.h"

namespace orvane {
namespace {

// How long the end of the run waits for a worker that still runs (a stopped download ends at once).
constexpr std::uint32_t kWorkerEndWaitMs = 10000;
}  // namespace

ConsoleSetup::ConsoleSetup(std::FILE* out, InstallCheckSystem system)
    : flow_(std::make_unique<SetupFlow>(*this, std::move(system))),
      report_(std::make_unique<ConsoleReport>(out, flow_->State())) {}

// The workers are joined (with the flow) while the report they write to still exists.
ConsoleSetup::~ConsoleSetup() { flow_.reset(); }

int ConsoleSetup::Run(bool& threadsLeft) {
  threadsLeft = false;
  SetupFlow& flow = *flow_;
  SetupState& state = flow.State();
  flow.Initialise();
  if (GetRunMode() == 1) {
    flow.StartUninstall();
  } else {
    flow.OnBtnInstall("");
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
  report_->Summary(status);
  return status;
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

// The retry and failed views print nothing: the summary says how the run ended, once.
void ConsoleSetup::UpdateCtrlStatus(int) {}

void ConsoleSetup::OnProgress() { report_->Progress(); }

void ConsoleSetup::UpdateUninstallStatus(int display) {
  if (display == kUninstallWorking) OnProgress();
}

void ConsoleSetup::ShowSystemMessage(const std::string& caption, const std::string& text) {
  WriteLog("%s : %s", caption.c_str(), text.c_str());
  report_->Line(caption + ": " + text);
}

void ConsoleSetup::ShowSkinMessage(const std::string& title, const std::string& text, const std::string&) {
  WriteLog("%s : %s", title.c_str(), text.c_str());
  report_->Line(title + ": " + text);
}

}  // namespace orvane
