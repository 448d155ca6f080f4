/*
 * Drives one setup run without its window. Initialise fills the shared SetupState from the product
 * profile and start-up settings, loads the version text on a thread it joins at once, builds the
 * reporter, and leaves the start reports to a thread of their own. OnBtnInstall uses the eInstall
 * stage to decide whether a press launches the product, is ignored, fails a check or starts the
 * InstallWorker. Close sets `closing`, which ends the start-report retries, then stops the
 * download, sends the exit report and joins that thread; the destructor joins the workers and both
 * flow threads.
 */
#include "flow/SetupFlow.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "core/Log.h"
#include "core/ProductConstants.h"
#include "core/ProductInfo.h"
#include "core/Startup.h"
#include "core/StartupSettings.h"
#include "install/PackageInstaller.h"
#include "install/ProductProcesses.h"
#include "platform/ProcessSnapshot.h"
#include "install/UninstallEntry.h"
#include "platform/Clock.h"
#include "platform/KnownFolders.h"
#include "platform/PathUtil.h"
#include "platform/Resources.h"
#include "report/IdText.h"
#include "report/MachineIdentity.h"
#include "core/LanguageService.h"

namespace orvane {
namespace {

// At most ten start-report tries, with a 500 ms sleep after each failed one (the last included),
// so about 5 s of waiting; a set `closing` ends the loop after any failed try.
constexpr int kReportTries = 10;
constexpr std::uint32_t kReportRetryMs = 500;
// Resource ids of the version text; LoadVersionText picks one by the profile's IsX64.
constexpr int kVersionTextResourceX64 = 504;
constexpr int kVersionTextResourceX86 = 503;

}  // namespace

std::optional<std::string> AbsoluteInstallFolder(const std::string& typed) {
  const std::size_t first = typed.find_first_not_of(" \t");
  if (first == std::string::npos) return std::nullopt;
  // Only spaces and tabs are trimmed; `first` is not npos here, so the kept text is at least one
  // character long.
  std::string path = typed.substr(first, typed.find_last_not_of(" \t") - first + 1);
  // Only "~" alone or followed by "/" is expanded, while "~name" stays relative and is refused
  // below. "~/apps" becomes home + "//apps", and the doubled slash is removed by the
  // normalisation.
  if (path == "~" || path.rfind("~/", 0) == 0) path = platform::HomeFolder() + "/" + path.substr(1);
  if (path.front() != '/') return std::nullopt;
  std::string normal = std::filesystem::path(path).lexically_normal().string();
  while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
  return normal;
}

// The workers take references to state_, which is declared before them and is therefore built
// first.
SetupFlow::SetupFlow(SetupView& view, InstallCheckSystem system)
    : view_(view),
      system_(std::move(system)),
      installWorker_(state_, view, GetStartupSettings().descriptorSource),
      uninstallWorker_(state_, view) {}

// versionLoader_ is normally joined in Initialise already, so each thread is joined only when
// still joinable.
SetupFlow::~SetupFlow() {
  installWorker_.Join();
  uninstallWorker_.Join();
  if (versionLoader_.joinable()) versionLoader_.join();
  if (startReporter_.joinable()) startReporter_.join();
}

void SetupFlow::Initialise() {
  IProductInfo& profile = *GetProductInfo();
  state_.SetPackagePath(GetStartPath());
  // Run mode 1 opens the uninstall page (0); any other mode opens the install page (1).
  state_.installPage.store(GetRunMode() == 1 ? 0 : 1);
  LoadLanguage(profile.GetFullName(), 0);

  PackageHeader header;
  header.SetX64Flag(profile.IsX64() ? 1 : 0);
  header.SetFullName(profile.GetFullName());
  header.SetKeyName(profile.GetKeyName());
  header.SetDisplayName(profile.GetDisplayName());
  header.SetVersion(profile.GetVersion());
  header.SetPublisher(profile.GetPublisher());
  state_.SetHeader(header);
  state_.x64mode.store(profile.IsX64() ? 1 : 0);

  // flags starts from cfgFlags (all bits set by default) and is handed to ReadUninstallDword to
  // read the stored value into.
  std::uint32_t flags = state_.cfgFlags.load();
  ReadUninstallDword(header.KeyName(), kSetupFlagValue, flags);
  state_.cfgFlags.store(flags);
  // The options panel's boxes start from the stored choices.
  state_.desktopBoxChecked.store((flags & 1u) != 0);
  // Bit 0 sets the desktop box and bit 1 the programme box. For example, a stored 2 leaves the
  // desktop box clear and the programme box checked.
  state_.joinBoxChecked.store((flags & 2u) != 0);
  WriteLog("Read Setup Cfg Flag : %d, root(%s), key(%s).\n", static_cast<int>(flags), header.KeyName().c_str(),
           kSetupFlagValue);

  state_.SetInstallPath(ProposedFolder(header.KeyName(), profile.IsX64()));

  versionLoader_ = std::thread([this] { LoadVersionText(); });
  std::string option;
  std::string source;
  // The installer name's tags are parsed while the version text loads on its thread.
  ParseInstallerNameTags(option, source);
  state_.SetOptionAndSource(option, source);
  // The report carries the version text: the loader (a resource lookup) is
  // waited for here, so the start report never goes out without it.
  versionLoader_.join();
  // CreateReporter copies the option, the source and the version text, so it must follow
  // SetOptionAndSource and the join.
  CreateReporter();
  // The start reports go out on their own thread; Close and the destructor join it.
  startReporter_ = std::thread([this] { SendStartReports(); });
}

// --dir; else where the product is installed (an update goes in place); else the default folder.
std::string SetupFlow::ProposedFolder(const std::string& keyName, bool x64) {
  std::string folder = GetStartupSettings().installDir;
  // A relative --dir is joined to the working folder, while one starting with "~" is left for
  // AbsoluteInstallFolder to expand. If getcwd fails, the folder stays relative and is refused
  // below.
  if (!folder.empty() && folder.front() != '/' && folder.front() != '~') {
    // On the command line a relative folder is the working folder's, as a shell user means it.
    char cwd[4096];
    if (::getcwd(cwd, sizeof cwd) != nullptr) folder = platform::PathAppend(cwd, folder);
  }
  if (!folder.empty()) {
    if (const auto absolute = AbsoluteInstallFolder(folder)) return *absolute;
    // A --dir that is still unusable is logged and falls through to the registered location.
    WriteLog("Install Path refused : --dir %s is no usable folder path.", folder.c_str());
  }
  std::string registered;
  if (ReadInstallLocation(keyName, registered)) {
    // A registered location is taken only when it already starts with '/'; a "~" entry is skipped
    // even though it would expand.
    if (const auto absolute = AbsoluteInstallFolder(registered); absolute && registered.front() == '/') {
      WriteLog("Installed in : %s", absolute->c_str());
      return *absolute;
    }
  }
  return DefaultInstallFolder(keyName, x64);
}

void SetupFlow::LoadVersionText() {
  const auto text = platform::FindResource("txt", GetProductInfo()->IsX64() ? kVersionTextResourceX64
                                                                              : kVersionTextResourceX86);
  // Without the resource, the view switches to the retry status and the version text is not set.
  if (!text) {
    view_.UpdateCtrlStatus(kViewRetry);
    return;
  }
  // Texts of five characters or fewer are ignored.
  if (text->size() > 5) state_.SetVersionText(std::string(*text));
}

void SetupFlow::CreateReporter() {
  ReporterSettings settings;
  settings.reportAddress = StartReportUrl();
  settings.uuid = NewUuidText();
  settings.appId = GetProductInfo()->GetFullName();
  settings.option = state_.Option();
  settings.source = state_.Source();
  settings.logPath = GetLog().Path();
  settings.appVersion = state_.VersionText();
  settings.logAddress = LogReportUrl();
  settings.appIs64Bit = state_.x64mode.load() != 0;
  settings.systemIs64Bit = Is64BitSystem();
  state_.SetReporter(std::make_unique<InstallReporter>(std::move(settings)));
}

void SetupFlow::SendStartReports() {
  InstallReporter* reporter = state_.Reporter();
  if (reporter == nullptr) return;
  for (int attempt = 0; attempt < kReportTries; ++attempt) {
    if (reporter->SendStartReport()) return;
    if (state_.closing.load()) return;
    platform::SleepMs(kReportRetryMs);
  }
}

InstallAction SetupFlow::OnBtnInstall(const std::string& boxPath) {
  const int stage = state_.eInstall.load();
  WriteLog("SetupDlg::OnBtnInstall, eInstall(%d).\n", stage);
  // In the done stage the button launches the installed product instead of installing again.
  if (stage == kStageDone) {
    LaunchInstalledProduct();
    return InstallAction::Launched;
  }
  // A press while working is ignored, so no second worker starts.
  if (stage == kStageWorking) {
    WriteLog("OnBtnInstall(what ?\?\?)");
    return InstallAction::Ignored;
  }
  const bool silent = IsSilent() != 0;
  // A silent run reads no box and uses the folder proposed in Initialise.
  const std::string typed = silent ? state_.InstallPath() : boxPath;
  const std::optional<std::string> folder = AbsoluteInstallFolder(typed);
  if (!folder) WriteLog("Install Path refused : \"%s\" is not an absolute path.", typed.c_str());
  // An unusable path skips the checks and reports kTextFolderInvalid; otherwise any nonzero
  // RunInstallChecks result is the id of the text shown.
  const int failed = folder ? RunInstallChecks(state_, *folder, system_) : kTextFolderInvalid;
  if (failed != 0) {
    CheckMessage(failed);
    state_.SetOutcome(RunOutcome::ChecksFailed);
    // Silent and unattended runs close after a failed check.
    if (state_.EndsByItself()) {
      WriteLog("OnBtnClose(user close)");
      view_.RequestClose();
    }
    return InstallAction::ChecksFailed;
  }
  WriteLog("OnBtnInstall(OnInstall)");
  view_.OnInstallAccepted();
  if (!silent) {
    // The boxes become the stored flags: both checked gives 3, and only the programme box gives 2.
    state_.cfgFlags.store((state_.desktopBoxChecked.load() ? 1u : 0u) | (state_.joinBoxChecked.load() ? 2u : 0u));
  }
  if (stage == kStageInstallFailed) {
    // Try again from the download: the package present is checked against its
    // digests (and kept when whole) before it is installed again.
    state_.SetPackagePath("");
    state_.downloadFinished.store(false);
    state_.installOk.store(1);
    state_.installProgress.store(0);
  }
  // After either failure stage, the view returns to the working status before the new attempt.
  if (stage == kStageDownloadFailed || stage == kStageInstallFailed) view_.UpdateCtrlStatus(kViewWorking);
  state_.SetOutcome(RunOutcome::None);
  // eInstall becomes working before Start, so another press during the attempt is ignored above.
  state_.eInstall.store(kStageWorking);
  state_.animationMode.store(0);
  installWorker_.Start();
  return InstallAction::Started;
}

void SetupFlow::CheckMessage(int textId) {
  const std::string text = GetText(textId);
  state_.SetFailureText(text);
  if (IsSilent() || view_.PrintsOutcome()) {
    // Nobody answers a box here; a console prints the text in its summary.
    WriteLog("Install check failed : %s", text.c_str());
    if (!view_.PrintsOutcome()) std::fprintf(stderr, "orvane-setup: %s\n", text.c_str());
    return;
  }
  view_.ShowSkinMessage(state_.Header().DisplayName(), text, GetText(kTextCheckButton));
}

void SetupFlow::LaunchInstalledProduct() {
  state_.launchClicked.store(true);
  WriteLog("OnBtnInstall(AfterInstall)");
  // The executable is chosen by x64mode, which Initialise set from the product profile.
  const std::string path = platform::PathAppend(GetInstallPath(), state_.x64mode.load() != 0 ? kMainExeNameX64
                                                                                           : kMainExeNameX86);
  WriteLog("Run Lum!!! %s", path.c_str());
  LaunchAsShellUser(path, " --installmode", "", 1);
  WriteLog("Finish and Close Setup!");
  view_.RequestClose();
}

void SetupFlow::StartUninstall() { uninstallWorker_.Start(); }

bool SetupFlow::SendExitReport() {
  InstallReporter* reporter = state_.Reporter();
  if (reporter == nullptr) return false;
  const FinalReportFlags flags{state_.autoStarted.load(), state_.launchClicked.load(), state_.pathChanged.load(),
                               state_.joinChoice.load(), state_.desktopChoice.load()};
  if (reporter->SendClosingReport(flags)) return true;
  WriteLog("Final report not confirmed.");
  return false;
}

// `closing` is set first so the start-report loop stops after its current try and the join below
// need not wait out all ten. The download is stopped before the exit report is sent.
void SetupFlow::Close() {
  state_.closing.store(true);
  installWorker_.StopDownload();
  SendExitReport();
  if (startReporter_.joinable()) startReporter_.join();
}

}  // namespace orvane
