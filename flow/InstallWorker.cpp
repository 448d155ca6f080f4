/*
 * Drives one setup run on a worker thread: it fetches the package when none is known yet, then
 * unpacks it and puts it in place, reporting each step through the shared SetupState and the
 * SetupView. Start launches DoInstall, which runs DownloadPhase while the state has no package
 * path. A finished, accepted download stores that path and calls DoInstall again, so InstallPhase
 * follows on the same thread. StopDownload and the state's closing flag are checked between steps,
 * and a condition variable lets the download wait end early. The downloader is shared under
 * downloaderMutex_ and handed to Release, whose threads drop it and are joined by the destructor.
 */
#include "flow/InstallWorker.h"

#include <strings.h>
#include <unistd.h>

#include <cstdio>

#include "flow/ClientParams.h"
#include "core/FolderHelpers.h"
#include "flow/InstallChecks.h"
#include "flow/InstallRecord.h"
#include "flow/StagedUpdate.h"
#include "core/JFile.h"
#include "core/Log.h"
#include "core/ProductConstants.h"
#include "core/ProductInfo.h"
#include "core/Startup.h"
#include "core/StartupSettings.h"
#include "install/ArchiverMain.h"
#include "install/InstallResult.h"
#include "install/PackageInstaller.h"
#include "install/ProductProcesses.h"
#include "platform/ProcessSnapshot.h"
#include "install/ProductIcons.h"
#include "install/Shortcuts.h"
#include "install/UninstallEntry.h"
#include "platform/WebPageOpener.h"
#include "platform/Clock.h"
#include "platform/KnownFolders.h"
#include "platform/PathUtil.h"
#include "platform/Resources.h"
#include "platform/TempFolder.h"
#include "report/MachineIdentity.h"
#include "report/SystemFacts.h"
#include "core/LanguageService.h"
#include "trust/TrustPolicy.h"

namespace orvane {
namespace {

// Longest wait between two progress refreshes while downloading; an end notification wakes the
// wait sooner.
constexpr std::uint32_t kPollIntervalMs = 1000;
constexpr std::uint32_t kAfterDownloadPauseMs = 2000;
constexpr std::uint32_t kBeforeInstallPauseMs = 1000;
constexpr std::uint32_t kInstallNotifyPauseMs = 200;

// A case-sensitive prefix test: any other descriptor source is opened as a file.
bool IsHttpUrl(const std::string& text) { return text.rfind("http://", 0) == 0 || text.rfind("https://", 0) == 0; }

// States after which waiting stops even when no end notification arrived.
bool IsFinalDownloadState(int state) {
  return state == kDownloadNeedUpdate || state == kDownloadFailed || state == kDownloadFinished;
}

void EndProductProcesses() {
  for (const std::string& name : ProductProcessNames()) platform::KillProcessByName(name);
}

std::string MainExeName(bool x64) { return x64 ? kMainExeNameX64 : kMainExeNameX86; }

// pingTime is narrowed to 32 bits for the reporter.
std::vector<UrlInfoEntry> ToEntries(const std::vector<UrlCfg>& urls) {
  std::vector<UrlInfoEntry> entries;
  for (const UrlCfg& url : urls) {
    entries.push_back({url.url, url.ok, static_cast<std::int32_t>(url.pingTime), url.host});
  }
  return entries;
}

}  // namespace

InstallWorker::InstallWorker(SetupState& state, SetupView& view, std::string descriptorSource)
    : state_(state),
      view_(view),
      descriptorSource_(std::move(descriptorSource)),
      descriptorLookup_([](int id) { return platform::FindResource("xml", id); }) {}

// The worker is joined first, so no run can hand over a downloader afterwards; the release threads
// are swapped out under the lock and joined outside it.
InstallWorker::~InstallWorker() {
  Join();
  Release(TakeDownloader());
  std::vector<std::thread> releases;
  {
    std::lock_guard lock(releaseMutex_);
    releases.swap(releases_);
  }
  for (std::thread& thread : releases) thread.join();
}

// Joins a previous run before thread_ is reused, and clears the stop flags before the new thread
// starts so it does not see the old stop.
void InstallWorker::Start() {
  Join();
  stopRequested_.store(false);
  RequestArchiverStop(false);
  running_.store(true);
  // running_ returns to false only when DoInstall returns, including an install that followed the
  // download.
  thread_ = std::thread([this] {
    DoInstall();
    running_.store(false);
  });
}

void InstallWorker::Join() {
  if (thread_.joinable()) thread_.join();
}

void InstallWorker::StopDownload() {
  stopRequested_.store(true);
  RequestArchiverStop(true);  // an extraction under way ends before its next entry
  {
    std::lock_guard lock(downloaderMutex_);
    if (downloader_) downloader_->StopDownload();
  }
  // Notifying while holding wakeMutex_ keeps WaitForDownload from checking its predicate and then
  // missing this wake.
  std::lock_guard lock(wakeMutex_);
  wake_.notify_all();
}

std::string InstallWorker::PackageFileName(const std::string& appId, const std::string& versionText) {
  std::string name = appId;
  if (versionText.size() > 8) name += "(" + versionText.substr(0, 8) + ")";
  return name + ".exe";
}

void InstallWorker::DoInstall() {
  // Set on every call, including the second one that DownloadPhase makes after a finished
  // download.
  state_.installStarted.store(true);
  if (InstallReporter* reporter = state_.Reporter()) reporter->MarkStarted();
  if (state_.PackagePath().empty()) {
    DownloadPhase();
  } else {
    InstallPhase();
  }
}

// ---- download phase ----

void InstallWorker::DownloadPhase() {
  IProductInfo& profile = *GetProductInfo();
  const std::string fileName = PackageFileName(profile.GetAppId(), state_.VersionText());
  const std::string packagePath = GetDownloadsPath(ProductFolderPath(), fileName.c_str(), true);
  // Any engine left from an earlier attempt goes to Release before a new one is created.
  Release(TakeDownloader());

  std::unique_ptr<IDownloader> created;
  if (!CreateDownloader(&created) || !created) {
    WriteLog("SetupDlg::DoInstall pDownload = NULL.\n");
    return;
  }
  IDownloader& engine = *created;
  {
    std::lock_guard lock(downloaderMutex_);
    // engine stays valid after the move, since downloader_ keeps the object alive until
    // TakeDownloader hands it away at the end of this phase.
    downloader_ = std::move(created);
  }
  if (InstallReporter* reporter = state_.Reporter()) reporter->OnDownloadBegin();
  state_.downloadEnded.store(false);
  state_.downloadPercent.store(0);
  state_.downloadedBytes.store(0);
  state_.totalBytes.store(0);
  state_.mirrorsInUse.store(0);

  std::string url = profile.GetUrl();
  // url is used only for the log line below.
  if (IsTestMode()) url += ".test";
  engine.SetCallback([this](int code, std::uint32_t value, long extra) { return OnDownloadNotify(code, value, extra); });

  if (descriptorSource_.empty()) {
    // The id depends only on x64mode; BeginDownload looks the same descriptor up again.
    const auto descriptor = descriptorLookup_(state_.x64mode.load() != 0 ? 502 : 501);
    if (!descriptor || descriptor->empty()) {
      // The retry view with a live "Try Again": the next press starts a new attempt.
      WriteLog("SetupDlg::DoInstall : the embedded descriptor is missing.");
      state_.eInstall.store(kStageDownloadFailed);
      state_.SetOutcome(RunOutcome::DownloadFailed);
      view_.UpdateCtrlStatus(kViewRetry);
      if (state_.EndsByItself()) view_.RequestClose();
      return;
    }
  }
  // The start time and the end flag are set before the engine starts: an
  // engine that ends while starting (a package already present, a descriptor
  // that does not load) must not have its end cleared afterwards.
  state_.downloadStartTick.store(platform::GetTickCount32());
  const HRESULT started = BeginDownload(engine, packagePath);
  WriteLog("Url : %s\n", url.c_str());
  if (Failed(started)) {
    WriteLog("Download could not start : result(%08X), code(%d).", static_cast<unsigned>(started),
             engine.GetResultCode());
  } else {
    WaitForDownload(engine);
  }
  // A stop or a close skips the result handling, the report and the retry view.
  if (stopRequested_.load() || state_.closing.load()) {
    WriteLog("Download stopped : the setup is closing.");
    engine.StopDownload();
    Release(TakeDownloader());
    return;
  }

  // Measured before the pause below, so the pause is not counted; an already present package is
  // reported as one second.
  int seconds = static_cast<int>((platform::GetTickCount32() - state_.downloadStartTick.load()) / 1000);
  platform::SleepMs(kAfterDownloadPauseMs);
  if (state_.packagePresent.load()) seconds = 1;
  state_.downloadSeconds.store(seconds);

  // A signed descriptor's package must have its SHA-256 before anything is unpacked.
  int downloadState = engine.GetDownloadState();
  // From here on, a finished download that the trust policy refuses is handled exactly like a
  // failed one.
  if (downloadState == kDownloadFinished && !trust::TrustPolicy::Instance().AcceptFinishedPackage(packagePath)) {
    downloadState = kDownloadFailed;
  }
  WriteLog("Download Finish Result : %s(%d).\n", downloadState == kDownloadFinished ? "succeed" : "failed",
           downloadState);
  ReportDownloadEnd(engine, downloadState);
  state_.downloadOk.store(downloadState == kDownloadFinished);
  state_.downloadResultCode.store(engine.GetResultCode());
  state_.SetDownloadResultName(engine.GetResultString());
  state_.cdnUsed.store(engine.IsCdnUsed());
  engine.StopDownload();
  Release(TakeDownloader());

  const std::string cfgPath = packagePath + ".cfg";
  // The side file beside the package is removed whatever the result.
  if (platform::PathFileExists(cfgPath)) std::remove(cfgPath.c_str());

  // A finished state alone is not enough: the package file must also exist.
  if (platform::PathFileExists(packagePath) && downloadState == kDownloadFinished) {
    WriteLog("Begin install...\n");
    state_.SetPackagePath(packagePath);
    view_.UpdateCtrlStatus(kViewWorking);
    state_.eInstall.store(kStageWorking);
    state_.animationMode.store(1);
    platform::SleepMs(kBeforeInstallPauseMs);
    // PackagePath is now set, so this call takes the install branch on the same thread.
    DoInstall();
    return;
  }
  if (downloadState == kDownloadNeedUpdate) {
    WriteLog("Download Failed. App need update.\n");
    Message(GetText(kTextDownloadNeedsUpdate));
  } else {
    WriteLog("Download Failed. Show retry.\n");
  }
  // Both failure kinds end in the retry view; only the needs-update case also shows a message.
  state_.eInstall.store(kStageDownloadFailed);
  state_.SetOutcome(RunOutcome::DownloadFailed);
  view_.UpdateCtrlStatus(kViewRetry);
  if (state_.EndsByItself()) view_.RequestClose();
}

// An empty descriptorSource_ uses the embedded descriptor, an http or https address is fetched,
// and anything else is read as a path; a missing embedded descriptor yields E_FAIL.
HRESULT InstallWorker::BeginDownload(IDownloader& engine, const std::string& packagePath) {
  if (descriptorSource_.empty()) {
    const auto descriptor = descriptorLookup_(state_.x64mode.load() != 0 ? 502 : 501);
    if (!descriptor) return E_FAIL;
    return engine.BeginDownloadFromData(descriptor->data(), descriptor->size(), packagePath);
  }
  if (IsHttpUrl(descriptorSource_)) return engine.BeginDownloadFromUrl(descriptorSource_, packagePath);
  return engine.BeginDownloadFromFile(descriptorSource_, packagePath);
}

void InstallWorker::WaitForDownload(IDownloader& engine) {
  for (;;) {
    if (stopRequested_.load() || state_.closing.load()) return;
    const bool downloading = engine.IsDownloading();
    // Leaves once the engine is idle and either an end was notified or its state is final; an idle
    // engine in any other state keeps the loop polling.
    if (!downloading && (state_.downloadEnded.load() || IsFinalDownloadState(engine.GetDownloadState()))) return;
    state_.cdnUsed.store(engine.IsCdnUsed());
    std::vector<UrlCfg> used;
    engine.GetUsedUrlInfo(used);
    state_.mirrorsInUse.store(static_cast<int>(used.size()));
    view_.OnProgress();
    std::unique_lock lock(wakeMutex_);
    // Wakes after one poll interval at the latest, and earlier on a stop, a close or an end.
    wake_.wait_for(lock, platform::ProgramClock().RealDuration(kPollIntervalMs),
                   [this] { return stopRequested_.load() || state_.closing.load() || state_.downloadEnded.load(); });
  }
}

void InstallWorker::ReportDownloadEnd(IDownloader& engine, int downloadState) {
  InstallReporter* reporter = state_.Reporter();
  if (reporter == nullptr) return;
  std::vector<UrlCfg> all;
  std::vector<UrlCfg> used;
  engine.GetAllUrlInfo(all);
  engine.GetUsedUrlInfo(used);
  reporter->SetUrlInfo(ToEntries(all), ToEntries(used));
  reporter->OnDownloadEnd(downloadState == kDownloadFinished, engine.GetResultCode(), engine.GetResultString(),
                          engine.GetCurlError(), engine.GetLastFailLink(), engine.GetRepairLink());
}

int InstallWorker::OnDownloadNotify(int code, std::uint32_t value, long extra) {
  switch (code) {
    case kNotifyProgress:
      if (extra > 0) {
        // Computed in double so that value*100 cannot overflow 32 bits: 512 of 2048 bytes gives
        // 25. An extra of zero or less skips the update, avoiding a division by zero.
        state_.downloadPercent.store(static_cast<int>(static_cast<double>(value) * 100.0 / static_cast<double>(extra)));
        state_.downloadedBytes.store(value);
        state_.totalBytes.store(static_cast<std::uint32_t>(extra));
      }
      view_.OnProgress();
      break;
    case kNotifyFailed:
      state_.downloadEnded.store(true);
      break;
    case kNotifyFinished:
      state_.downloadFinished.store(true);
      state_.downloadEnded.store(true);
      // A finish with extra 1 marks a package that was already present; DownloadPhase then reports
      // one second.
      if (extra == 1) state_.packagePresent.store(true);
      break;
    default:
      // Unknown codes neither refresh the view nor wake the waiter.
      return 1;
  }
  if (code == kNotifyFailed || code == kNotifyFinished) {
    std::lock_guard lock(wakeMutex_);
    wake_.notify_all();
  }
  return 1;
}

std::shared_ptr<IDownloader> InstallWorker::TakeDownloader() {
  std::lock_guard lock(downloaderMutex_);
  // Leaves downloader_ empty, so a second take returns null and StopDownload finds nothing to
  // stop.
  return std::move(downloader_);
}

// Returns a shared copy, so the caller keeps the engine alive while using it, even after
// TakeDownloader.
std::shared_ptr<IDownloader> InstallWorker::CurrentDownloader() {
  std::lock_guard lock(downloaderMutex_);
  return downloader_;
}

// The last owner may be a painter holding it for one frame: the engine then
// goes when that frame ends.
void InstallWorker::Release(std::shared_ptr<IDownloader> downloader) {
  if (!downloader) return;
  std::lock_guard lock(releaseMutex_);
  // Each release gets its own thread, which drops this reference; the destructor joins them all.
  releases_.emplace_back([engine = std::move(downloader)]() mutable { engine.reset(); });
}

// ---- install phase ----

void InstallWorker::InstallPhase() {
  if (InstallReporter* reporter = state_.Reporter()) reporter->OnInstallBegin();
  const std::string package = state_.PackagePath();
  WriteLog("Do Install File : %s", package.c_str());
  PackageHeader header = state_.Header();
  // When the header cannot be read, the header already held in state is used as it is.
  if (ReadPackageHeader(package.c_str(), header) == S_OK) {
    // The key name names the folder, the uninstall entry and the marker: a
    // package for another product (or a key name that is no plain name) is
    // refused before anything is made from it.
    const std::string ours = GetProductInfo()->GetKeyName();
    // The key names are compared without regard to case.
    if (!IsValidKeyName(header.KeyName()) || ::strcasecmp(header.KeyName().c_str(), ours.c_str()) != 0) {
      EndInstallFailed("The package is not a package of " + ours + "; nothing was installed.");
      return;
    }
    state_.SetHeader(header);
  }
  header = state_.Header();
  const bool x64 = state_.x64mode.load() != 0;

  // Processes are ended here and again after IsNewInstall, before anything is unpacked.
  EndProductProcesses();
  std::string folder = state_.InstallPath();
  // A chosen path that does not exist is replaced by the default folder for the key name.
  if (!platform::PathFileExists(folder)) {
    folder = DefaultInstallFolder(header.KeyName(), x64);
    state_.SetInstallPath(folder);
  }
  WriteLog("Install Path : %s", folder.c_str());
  // Checked again now, whichever way the folder was chosen: it may have
  // changed since the install button was pressed, or be the default folder.
  if (IsProtectedFolder(folder) || IsForeignNonEmptyFolder(folder, header.KeyName())) {
    WriteLog("Install Path refused : not empty and not an installation of %s (%s).", header.KeyName().c_str(),
             folder.c_str());
    EndInstallFailed(GetText(kTextFolderInvalid));
    return;
  }
  // Decided before unpacking, since the new files would make uninstall.exe present.
  const int newFlag = IsNewInstall(folder);
  EndProductProcesses();
  if (StopRequested("before unpacking")) return;
  // Any nonzero result stops the install before a file is touched.
  if (ProbeUninstallStore() != 0) {
    EndInstallFailed("The list of installed programs cannot be written; nothing was installed.");
    return;
  }
  WriteLog("Begin depack file.\n");
  // InstallStaged reports its own failures; a false result just ends the phase.
  if (!InstallStaged(package, folder, header)) return;

  state_.installProgress.store(1000);
  view_.OnProgress();
  // A stop after the files are in place still creates the icons and the uninstall entry, but skips
  // the finish page, the main program, the end report and the outcome.
  const bool stopping = StopRequested("after the files were put in place");
  const bool silent = IsSilent() != 0;
  CreateProductIcons(header);
  if (!stopping) {
    state_.SetInstallId(NewInstallId());
    state_.finishPageShown.store(ShowFinishWebPage(newFlag) != 0);
    WriteLog("New : %d\n", newFlag);
    MainExeOptions options;
    options.silent = silent;
    options.joinChoice = state_.joinChoice.load();
    options.installId = state_.InstallId();
    options.option = state_.Option();
    options.source = state_.Source();
    options.downloadSeconds = state_.downloadSeconds.load();
    RunMainExe(GetInstallPath(), MainExeName(x64), newFlag != 0, options);
  }

  WriteLog("UpdateCtrlStatus(AfterInstall)");
  view_.UpdateCtrlStatus(kViewDone);
  state_.eInstall.store(kStageDone);
  // A failure here turns the run into a failed one even though the new files stay in place.
  if (!WriteUninstallEntry(header, state_.cfgFlags.load(), silent)) {
    EndInstallFailed("The product was installed, but it could not be entered in the list of installed programs.");
    return;
  }
  state_.animationMode.store(3);
  view_.UpdateCtrlStatus(kViewDone);
  WriteLog("Finish(AfterInstall)");
  if (stopping) return;
  if (InstallReporter* reporter = state_.Reporter()) {
    reporter->OnInstallEnd(true, GetInstallErrorCode(), GetInstallErrorName(), state_.finishPageShown.load());
  }
  state_.SetOutcome(RunOutcome::Installed);
  if (state_.EndsByItself()) {
    WriteLog("OnBtnClose(user close)");
    view_.RequestClose();
  }
}

// Extracts the package beside `folder` and puts it in place once complete.
// On any failure (or a stop) the old installation stays as it was.
bool InstallWorker::InstallStaged(const std::string& package, const std::string& folder, const PackageHeader& header) {
  // Leftovers of earlier staged updates and dead temporary folders are swept before a new staging
  // folder is prepared.
  StagedUpdate::SweepLeftovers(folder);
  platform::SweepDeadTempFolders();
  // Decided before anything is staged, while the old record, marker and folder are still as the
  // previous install left them.
  const bool madeFolder = FolderIsMadeByInstall(folder, header.KeyName());
  StagedUpdate update(folder);
  if (!update.Prepare()) {
    EndInstallFailed("The folder for the new files cannot be made beside " + folder + "; nothing was changed.");
    return false;
  }
  // Written into the staging folder, so it is there before any payload file.
  WriteInstallMarker(update.Staging(), header);
  const HRESULT result = InstallFile(package, update.Staging());
  WriteLog("Install File Result %0X", static_cast<unsigned>(result));
  state_.extractOk.store(result >= 0);
  if (result < 0) {
    WriteLog("Install File FAILED error code = %0X, last error = %d.\n", static_cast<unsigned>(result),
             GetInstallErrorCode());
    update.Discard();
    if (StopRequested("while unpacking")) return false;  // a quit, not a failure: the old installation stays
    EndInstallFailed("");
    return false;
  }
  if (StopRequested("after unpacking")) return false;  // the staged files go with `update`
  // The staging tree holds only what the package put there, so the record lists exactly the
  // install's files; written into the staging folder, it moves with them on Commit.
  const InstallRecord record = InstallRecord::OfTree(update.Staging(), header.KeyName(), madeFolder);
  if (!record.Write(update.Staging())) {
    EndInstallFailed("The install record cannot be written; nothing was changed.");
    return false;
  }
  // The old folder is retired now: it passes the check again at this moment
  // (the unpacking took a while, and the folder may have changed meanwhile).
  if (IsProtectedFolder(folder) || IsForeignNonEmptyFolder(folder, header.KeyName())) {
    WriteLog("Install Path refused : not empty and not an installation of %s (%s).", header.KeyName().c_str(),
             folder.c_str());
    EndInstallFailed(GetText(kTextFolderInvalid));
    return false;
  }
  WriteLog("Begin delete file.(%s)", folder.c_str());
  if (!update.Commit()) {
    EndInstallFailed("The new installation cannot be put in place; the old one stays.");
    return false;
  }
  WriteLog("End delete file.");
  SetInstallPath(folder);
  return true;
}

// Whether the uninstall may later remove `folder` itself: it may when this
// install (or the one it replaces) made it, never when the person chose a
// folder that was there before.
bool InstallWorker::FolderIsMadeByInstall(const std::string& folder, const std::string& keyName) {
  InstallRecord old;
  // An existing record decides alone, so a folder made by the first install stays removable across
  // updates.
  if (InstallRecord::Read(folder, old)) return old.madeFolder;
  // A folder that does not exist yet, or one this run's checks made, will be made by the install.
  if (!platform::PathFileExists(folder) || FolderMadeByChecks(folder)) return true;
  // An installation of an earlier version (its marker, no record) or one
  // whose uninstall was interrupted: the folder was the installation's.
  return platform::PathFileExists(platform::PathAppend(folder, "uninstall.exe.bin")) ||
         EntryNamesFolder(folder, keyName);
}

void InstallWorker::CreateProductIcons(const PackageHeader& header) {
  const bool x64 = state_.x64mode.load() != 0;
  const bool silent = IsSilent() != 0;
  ShortcutRequest request;
  request.installFolder = GetInstallPath();
  request.executableName = MainExeName(x64);
  request.displayName = GetProductInfo()->GetFullName();
  request.homePageAddress = std::string(kHomePageUrl) + header.Version();
  // A silent run has no options panel: the stored choice decides.
  request.desktop = silent ? (state_.cfgFlags.load() & 1u) != 0 : state_.desktopBoxChecked.load();
  request.userStartMenu = true;
  request.commonStartMenu = true;
  // Part files left by interrupted shortcut writes are swept from the desktop and both start menu
  // folders before new shortcuts are made.
  for (const std::string& place :
       {platform::DesktopFolder(), platform::PathAppend(platform::UserStartMenuFolder(), request.displayName),
        platform::PathAppend(platform::CommonStartMenuFolder(), request.displayName)}) {
    SweepShortcutPartFiles(place);
  }
  WriteLog("Create Icons for %s", x64 ? "x64" : "x86");
  CreateIcons(request, [](int id) { return GetText(id); });
  for (int round = 0; round < 3; ++round) RefreshIcons();
  WriteLog("Refresh Icons Finish.");
}

bool InstallWorker::StopRequested(const char* where) {
  // A close of the setup counts the same as StopDownload.
  if (!stopRequested_.load() && !state_.closing.load()) return false;
  WriteLog("Install stopped %s : the setup is closing.", where);
  return true;
}

// The failed view (text, "Try Again", close); `text` (when not empty) is shown.
void InstallWorker::EndInstallFailed(const std::string& text) {
  // An empty text shows nothing and leaves the failure text as it was.
  if (!text.empty()) {
    WriteLog("Install FAILED : %s", text.c_str());
    state_.SetFailureText(text);  // the console's summary names the reason
    Message(text);
  }
  // A folder the checks of this run made for the install goes again when it is still empty.
  const std::string folder = state_.InstallPath();
  // rmdir succeeds only on an empty folder, and a folder holding the marker is left alone.
  if (FolderMadeByChecks(folder) && !platform::PathFileExists(platform::PathAppend(folder, kInstallMarkerName))) {
    ::rmdir(folder.c_str());
  }
  state_.extractOk.store(false);
  // The failed view: its text, "Try Again" and the close button (never the finish picture).
  state_.SetOutcome(RunOutcome::InstallFailed);
  state_.eInstall.store(kStageInstallFailed);
  view_.UpdateCtrlStatus(kViewInstallFailed);
  if (InstallReporter* reporter = state_.Reporter()) {
    reporter->OnInstallEnd(false, GetInstallErrorCode(), GetInstallErrorName(), false);
  }
  if (state_.EndsByItself()) view_.RequestClose();
}

// The marker that makes the folder ours goes in before any payload file, so
// that a folder left by an interrupted install is still recognised (and
// emptied) by the next one.
void InstallWorker::WriteInstallMarker(const std::string& folder, const PackageHeader& header) {
  CreateFolderPath(folder);
  JFile marker;
  // A marker that cannot be opened is only logged; the install goes on without it.
  if (!marker.Open(platform::PathAppend(folder, "uninstall.exe.bin"), 0x202)) {
    WriteLog("Write install marker failed (%d).", marker.LastError());
    return;
  }
  // The marker holds the raw package header, PackageHeader::kSize bytes.
  marker.Write(header.Bytes(), PackageHeader::kSize);
  marker.Close();
  WriteLog("Write install marker.");
}

HRESULT InstallWorker::InstallFile(const std::string& packagePath, const std::string& folder) {
  const HRESULT result = InstallPackage(
      packagePath.c_str(),
      [this](std::int32_t kind, std::int32_t value, std::int32_t extra) { OnInstallNotify(kind, value, extra); },
      folder.c_str(), true, true);
  WriteLog("Install File Result %0X", static_cast<unsigned>(result));
  return result;
}

// Codes 1 and 2 return before the final refresh: code 1 refreshes on its own, code 2 not at all.
int InstallWorker::OnInstallNotify(int code, std::int32_t value, std::int32_t) {
  switch (code) {
    case 0:
      state_.installProgress.store(0);
      break;
    case 1:
      state_.installProgress.store(1000);
      state_.installOk.store(1);
      view_.OnProgress();
      platform::SleepMs(kInstallNotifyPauseMs);
      return 1;
    case 2:
      Message("Install Failed!");
      state_.installOk.store(0);
      platform::SleepMs(kInstallNotifyPauseMs);
      return 1;
    case 3:
      // The unsigned cast also rejects negatives: -5 becomes a huge value and is ignored.
      if (static_cast<std::uint32_t>(value) <= 1000u) state_.installProgress.store(value);
      break;
    case 100:
      // A percentage scaled to the 0 to 1000 range: 42 becomes 420, and a negative result becomes
      // 0.
      state_.installProgress.store(value * 10 < 0 ? 0 : value * 10);
      break;
    default:
      return 1;
  }
  view_.OnProgress();
  return 1;
}

// Returns 0 for an update: uninstall.exe in the folder, an existing recorded install location, or
// the product's app data folder; otherwise 1.
int InstallWorker::IsNewInstall(const std::string& folder) {
  const bool hasOldVersion = platform::PathFileExists(platform::PathAppend(folder, "uninstall.exe"));
  WriteLog("Begin IsNewInstall : bHasOldVersion (%d)\n", hasOldVersion ? 1 : 0);
  std::string location;
  if (!hasOldVersion) {
    // Looked up only when the folder has no uninstaller.
    if (ReadInstallLocation(state_.Header().KeyName(), location)) {
      WriteLog("Find install path: (%s)\n", location.c_str());
    } else {
      WriteLog("Don't find install path for old version.\n");
    }
  }
  if (hasOldVersion || (!location.empty() && platform::PathFileExists(location))) {
    WriteLog("IsNewInstall : bHasOldVersion(%d).\n", hasOldVersion ? 1 : 0);
    return 0;
  }
  if (platform::PathIsFolder(platform::PathAppend(platform::AppDataFolder(), ProductFolderPath()))) {
    WriteLog("IsNewInstall : appdata folder\n");
    return 0;
  }
  return 1;
}

int InstallWorker::ShowFinishWebPage(int newFlag) {
  if (IsSilent()) {
    WriteLog("Install Silent : Don't need show page.");
    return 0;
  }
  WriteLog("ShowFinishWebPage bNewFlag(%d)", newFlag);
  if (newFlag == 0) return 0;
  const bool x64 = state_.x64mode.load() != 0;
  std::string location;
  bool companion = false;
  // The plain companion key is tried only when it is not empty; the "(x64)" form is tried whenever
  // the first lookup found nothing.
  if (*kCompanionKeyName != '\0') companion = ReadInstallLocation(kCompanionKeyName, location);
  if (!companion) companion = ReadInstallLocation(std::string(kCompanionKeyName) + "(x64)", location);
  std::string address;
  if (companion) {
    address = x64 ? kCompanionFinishPageX64 : kCompanionFinishPageX86;
  } else {
    address = x64 ? kFinishPageUrlX64 : kFinishPageUrlX86;
  }
  address += state_.Header().Version();
  WriteLog("ShowFinishWebPage : bNewFlag.\n");
  platform::OpenWebPage(AddClientParams(address));
  // Reaching here means the page was opened, so the nonzero result marks it as shown.
  return newFlag;
}

void InstallWorker::Message(const std::string& text) {
  // Silent runs and console views never show a box; stderr gets the text only when the view does
  // not print the outcome itself.
  if (IsSilent() || view_.PrintsOutcome()) {
    // Nobody answers a box here: the log has it; the console's last lines say how the run ended.
    WriteLog("ERROR : %s", text.c_str());
    if (!view_.PrintsOutcome()) std::fprintf(stderr, "orvane-setup: %s\n", text.c_str());
    return;
  }
  view_.ShowSystemMessage("ERROR", text);
}

}  // namespace orvane
