#include "flow/UninstallWorker.h"

#include <cstdio>

#include "core/FolderHelpers.h"
#include "flow/InstallChecks.h"
#include "flow/InstallRecord.h"
#include "flow/StagedUpdate.h"
#include "core/Log.h"
#include "core/ProductConstants.h"
#include "core/ProductInfo.h"
#include "core/StartupSettings.h"
#include "install/CMyRegKey.h"
#include "platform/ChildProcess.h"
#include "install/ProductProcesses.h"
#include "platform/ProcessSnapshot.h"
#include "install/ProductIcons.h"
#include "install/UninstallEntry.h"
#include "platform/Clock.h"
#include "platform/KnownFolders.h"
#include "platform/PathUtil.h"

namespace orvane {
namespace {

constexpr std::uint32_t kProductPollMs = 100;
constexpr std::uint32_t kDoneNotifyPauseMs = 200;
constexpr int kAppDataRemovalRounds = 5;

void EndProductProcesses() {
  for (const std::string& name : ProductProcessNames()) platform::KillProcessByName(name);
}

bool UninstallEntryExists(const std::string& keyName) {
  CMyRegKey key;
  if (key.Open(RegRoot::LocalMachine, UninstallKeyPath(keyName), kKeyRead) != kRegSuccess) return false;
  key.Close();
  return true;
}

}  // namespace

UninstallWorker::UninstallWorker(SetupState& state, SetupView& view) : state_(state), view_(view) {}

UninstallWorker::~UninstallWorker() { Join(); }

void UninstallWorker::Start() {
  if (thread_.joinable()) return;
  running_.store(true);
  thread_ = std::thread([this] {
    UninstallWork();
    running_.store(false);
  });
}

void UninstallWorker::Join() {
  if (thread_.joinable()) thread_.join();
}

void UninstallWorker::UninstallWork() {
  const bool x64 = state_.x64mode.load() != 0;
  const bool keepConfig = state_.keepConfigChecked.load();
  const PackageHeader header = state_.Header();
  WriteLog("Begin Uninstall Work. x64mode = %s", x64 ? "true" : "false");
  OnUninstallNotify(0, 0);
  OnUninstallNotify(3, 0);

  const std::string folder = platform::PathRemoveFileSpec(state_.PackagePath());
  StagedUpdate::SweepLeftovers(folder);
  // Only an installation of ours is touched (its marker or record names our
  // key, or our uninstall entry names the folder after an interrupted
  // uninstall), never the folder of an installer started from elsewhere. The
  // refusal comes before anything is ended or removed.
  if (IsProtectedFolder(folder) || IsForeignNonEmptyFolder(folder, header.KeyName())) {
    WriteLog("Uninstall refused : %s is not an installation of %s; nothing removed.", folder.c_str(),
             header.KeyName().c_str());
    state_.SetFailureText(folder + " is no installation of " + GetProductInfo()->GetFullName() +
                          "; nothing was removed.");
    state_.SetOutcome(RunOutcome::UninstallFailed);
    OnUninstallNotify(2, 0);
    OnUninstallNotify(1, 0);
    if (state_.EndsByItself()) view_.RequestClose();
    return;
  }
  EndProductProcesses();
  const std::string mainExe = platform::PathAppend(folder, x64 ? kMainExeNameX64 : kMainExeNameX86);
  if (platform::PathFileExists(mainExe)) RunProductUninstall(mainExe, keepConfig);
  EndProductProcesses();

  WriteLog("Begin delete file.(%s)", folder.c_str());
  const bool filesGone = RemoveInstalledFiles(folder);
  WriteLog("End delete file.");
  // The install names its shortcuts after the product's full name; they go under that name.
  DeleteIcons(GetProductInfo()->GetFullName());
  RefreshIcons();
  WriteLog("RefreshIcons.");
  const std::string appData = platform::AppDataFolder();
  if (!keepConfig && platform::PathIsFolder(appData)) {
    const std::string productData = platform::PathAppend(appData, ProductFolderPath());
    for (int round = 0; round < kAppDataRemovalRounds; ++round) RemoveFolderTree(productData);
  }
  WriteLog("End Remove AppConfig.");
  // The entry goes only once the files are gone: until then it leads the
  // next run to this folder to finish the job.
  if (filesGone) DeleteUninstallItem(header.KeyName());
  WriteLog("End DeleteUninstallItem. szProgram(%s)", header.KeyName().c_str());
  // The record goes after the entry: a run killed before this point still
  // finds the folder as ours (by the record, or by the entry before that).
  if (filesGone && !record_.keyName.empty()) RemoveInstallRecord(folder, record_);

  const bool folderLeft = !filesGone;
  const bool entryLeft = UninstallEntryExists(header.KeyName());
  if (folderLeft || entryLeft) {
    WriteLog("Uninstall work FAILED : folder %s, uninstall entry %s.", folderLeft ? "left" : "removed",
             entryLeft ? "left" : "removed");
    state_.SetOutcome(RunOutcome::UninstallFailed);
    OnUninstallNotify(2, 0);
  } else {
    state_.SetOutcome(RunOutcome::Uninstalled);
  }
  OnUninstallNotify(1, 0);
  // The closing sequence belongs to the window thread: ask the window to close.
  if (state_.EndsByItself()) view_.RequestClose();
  if (!folderLeft && !entryLeft) WriteLog("Uninstall work SUCCEE.");
}

// Removes the installation in `folder`: what its record names (the person's
// own files stay, each named in the log; the record itself stays for
// FinishRemoval), or all of it for an installation without a record. True
// when nothing of the installation is left.
bool UninstallWorker::RemoveInstalledFiles(const std::string& folder) {
  if (!InstallRecord::Read(folder, record_)) {
    record_ = InstallRecord{};
    RemoveUnrecordedInstall(folder);
    return folder.empty() || !platform::PathFileExists(folder);
  }
  const RemovalResult removal = RemoveRecordedInstall(folder, record_, true);
  for (const std::string& file : removal.kept) {
    WriteLog("Kept, not part of the installation : %s", platform::PathAppend(folder, file).c_str());
  }
  return removal.ours;
}

void UninstallWorker::RunProductUninstall(const std::string& mainExe, bool keepConfig) {
  platform::ChildProcess product;
  if (!product.Start({mainExe, keepConfig ? "/uninstall" : "/full_uninstall"})) {
    WriteLog("Run uninstall of the product failed : %s.", mainExe.c_str());
    return;
  }
  const std::uint32_t start = platform::GetTickCount32();
  while (!product.Poll()) {
    if (platform::GetTickCount32() - start >= kProductUninstallWaitMs) {
      WriteLog("The product's uninstall step still runs after %u s : ended.", kProductUninstallWaitMs / 1000);
      product.Kill();
      break;
    }
    platform::SleepMs(kProductPollMs);
  }
  product.Wait();
}

int UninstallWorker::OnUninstallNotify(int code, int value) {
  switch (code) {
    case 0:
      state_.uninstallProgress.store(0);
      view_.UpdateUninstallStatus(kUninstallWorking);
      break;
    case 1:
      state_.uninstallProgress.store(100);
      view_.OnProgress();
      platform::SleepMs(kDoneNotifyPauseMs);
      view_.UpdateUninstallStatus(state_.Outcome() == RunOutcome::UninstallFailed ? kUninstallFailed
                                                                                   : kUninstallDone);
      break;
    case 2:
      if (IsSilent() || view_.PrintsOutcome()) {
        // Nobody answers a box here: the log has it; the console's last lines say how the run ended.
        WriteLog("ERROR : UnInstall Failed!");
        if (!view_.PrintsOutcome()) std::fprintf(stderr, "orvane-setup: UnInstall Failed!\n");
      } else {
        view_.ShowSystemMessage("ERROR", "UnInstall Failed!");
      }
      break;
    case 3:
      if (value >= 0 && value <= 100) {
        state_.uninstallProgress.store(value);
        view_.OnProgress();
      }
      break;
    default:
      break;
  }
  return 1;
}

}  // namespace orvane
