/*
 * Turns the shared SetupState into console text and passes it to a ConsoleProgress on the same
 * stream, which rewrites lines in place only when isatty says the stream is a terminal. Progress
 * picks the phase from the state. Countdown maps the seconds left to a percentage. Summary maps
 * the run's outcome to one closing line, followed by the exit status.
 */
#include "flow/ConsoleReport.h"

#include <unistd.h>

#include "core/ProductInfo.h"
#include "download/IDownloader.h"
#include "install/PackageInstaller.h"
#include "platform/Clock.h"
#include "core/LanguageService.h"

namespace orvane {
namespace {

constexpr int kTextCountdown = 49;
constexpr int kTextGathering = 45;   // "Gathering download information..."
constexpr int kTextNeedsUpdate = 42; // the installer is out of date
constexpr int kCountdownStart = 30;

// Binary megabytes with one decimal: 1572864 bytes gives "1.5 MB".
std::string Megabytes(std::uint32_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MB", bytes / 1048576.0);
  return text;
}

}  // namespace

ConsoleReport::ConsoleReport(std::FILE* out, const SetupState& state)
    : state_(state), progress_(out, ::isatty(::fileno(out)) == 1) {}

void ConsoleReport::Countdown(int seconds) {
  // XXX in the label becomes the seconds; 30 left gives 0 %, 15 gives 50 %, 0 gives 100 %.
  const std::string text = ReplaceAll(GetText(kTextCountdown), "XXX", std::to_string(seconds));
  progress_.Update("countdown", (kCountdownStart - seconds) * 100 / kCountdownStart, text);
}

std::string ConsoleReport::DownloadText() const {
  const std::uint32_t bytes = state_.downloadedBytes.load();
  // Until the descriptor has given the size there are no figures to show.
  if (state_.totalBytes.load() == 0) return "Downloading: " + GetText(kTextGathering);
  // Unsigned subtraction gives the right elapsed time even when the 32-bit tick count wrapped
  // between start and now.
  const std::uint32_t elapsed = platform::GetTickCount32() - state_.downloadStartTick.load();
  // Bytes per second. With 0 ms elapsed the speed shows 0 rather than dividing by zero; 2097152
  // bytes in 1000 ms shows 2.0 MB/s.
  const double speed = elapsed > 0 ? bytes * 1000.0 / elapsed : 0.0;
  const int mirrors = state_.mirrorsInUse.load();
  char text[160];
  std::snprintf(text, sizeof text, "Downloading %3d%%  %s of %s  %.1f MB/s  %d mirror%s", state_.downloadPercent.load(),
                Megabytes(bytes).c_str(), Megabytes(state_.totalBytes.load()).c_str(), speed / 1048576.0, mirrors,
                mirrors == 1 ? "" : "s");
  return text;
}

void ConsoleReport::Progress() {
  // installPage 0 selects the uninstall phase. Otherwise a known package path selects the install
  // phase, and without one the download phase is shown.
  if (state_.installPage.load() == 0) {
    const int percent = state_.uninstallProgress.load();
    progress_.Update("uninstall", percent, "Uninstalling " + std::to_string(percent) + "%");
  } else if (!state_.PackagePath().empty()) {
    // installProgress is divided by ten for the percent shown: 735 shows 73 %.
    const int percent = state_.installProgress.load() / 10;
    progress_.Update("install", percent, "Installing " + std::to_string(percent) + "%");
  } else {
    progress_.Update("download", state_.downloadPercent.load(), DownloadText());
  }
}

void ConsoleReport::Line(const std::string& text) { progress_.Line(text); }

std::string ConsoleReport::DownloadFailure() const {
  // Checked first, so this message is shown instead of any reason name.
  if (state_.downloadResultCode.load() == static_cast<int>(DownloadResult::NeedUpdateDownload)) {
    return GetText(kTextNeedsUpdate);
  }
  const int code = state_.downloadResultCode.load();
  const std::string reason = state_.DownloadResultName();
  if (code == static_cast<int>(DownloadResult::ConfigDownloadError)) {
    return "The download failed: its download information could not be fetched (" + reason + ").";
  }
  // Every code from ConfigLoadError through ConfigLoadHashError counts as unreadable download
  // information, so those values must stay consecutive in DownloadResult.
  if (code >= static_cast<int>(DownloadResult::ConfigLoadError) &&
      code <= static_cast<int>(DownloadResult::ConfigLoadHashError)) {
    return "The download failed: its download information could not be read (" + reason + ").";
  }
  // Code 0 or an empty reason name gives the bare sentence.
  return reason.empty() || code == 0 ? std::string("The download failed.") : "The download failed (" + reason + ").";
}

void ConsoleReport::Summary(int status) {
  const std::string failure = state_.FailureText();
  switch (state_.Outcome()) {
    case RunOutcome::Installed:
      Line(std::string(GetProductInfo()->GetFullName()) + " is installed in " + GetInstallPath() + ".");
      break;
    case RunOutcome::Uninstalled:
      Line(std::string(GetProductInfo()->GetFullName()) + " is uninstalled.");
      break;
    case RunOutcome::DownloadFailed:
      Line(DownloadFailure());
      break;
    case RunOutcome::InstallFailed: {
      // Falls back to the state's folder when GetInstallPath gives nothing.
      const std::string folder = GetInstallPath().empty() ? state_.InstallPath() : GetInstallPath();
      Line(failure.empty() ? "The installation failed: the downloaded package could not be installed in " + folder + "."
                           : "The installation failed: " + failure);
      break;
    }
    case RunOutcome::UninstallFailed:
      Line(failure.empty() ? "The uninstall failed: the folder or the uninstall entry is left behind." : failure);
      break;
    case RunOutcome::ChecksFailed:
      Line(failure.empty() ? "The installation folder or the system was refused." : failure);
      break;
    case RunOutcome::None:
      Line("Closed before the work ended.");
      break;
  }
  // The status line comes last for every outcome, including None.
  Line("Exit status " + std::to_string(status) + ".");
}

}  // namespace orvane
