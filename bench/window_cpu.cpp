// build/bench-window-cpu: the share of one core the setup window's process
// uses while the download page animates (a scripted download: the ring, the
// speed and the percentage move; no bytes are fetched) and on the finish page,
// where nothing moves. The real GTK window where a display can be opened
// (run it under xvfb-run), the headless window otherwise. Runs in a
// throw-away HOME; nothing outside it is touched.
//
//   bench-window-cpu [SECONDS_PER_PAGE]   (default 5)
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "flow/SetupState.h"
#include "core/StartupSettings.h"
#include "download/IDownloader.h"
#include "platform/WindowSystem.h"
#include "ui/SetupDlg.h"

namespace {

using namespace orvane;

// A download that moves by itself: 2 MB/s of a 200 MB package, one segment.
class MovingDownloader : public IDownloader {
 public:
  MovingDownloader() : start_(std::chrono::steady_clock::now()) {}
  HRESULT BeginDownloadFromData(const char*, std::size_t, const std::string&) override { return S_OK; }
  HRESULT BeginDownloadFromUrl(const std::string&, const std::string&) override { return S_OK; }
  HRESULT BeginDownloadFromFile(const std::string&, const std::string&) override { return S_OK; }
  HRESULT BeginDownload(const DownloadConfig&) override { return S_OK; }
  HRESULT StopDownload() override { return S_OK; }
  bool IsDownloading() const override { return true; }
  HRESULT SetCallback(NotifyFunction) override { return S_OK; }
  HRESULT GetDownloadStatus(DownloadStatus& status) const override {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    status.totalBytes = kTotal;
    status.downloadedBytes = static_cast<std::uint32_t>(std::min<double>(kTotal, seconds * 2000000.0));
    status.items[1].id = 1;
    status.items[1].speed = 2000000;
    status.items[1].state = kItemRunning;
    return S_OK;
  }
  int GetDownloadState() const override { return kDownloadNotFinished; }
  void SetProxy(const std::string&) override {}
  bool IsCdnUsed() const override { return false; }
  int GetResultCode() const override { return 0; }
  std::string GetResultString() const override { return "NoError"; }
  std::string GetLastFailLink() const override { return ""; }
  std::string GetRepairLink() const override { return ""; }
  int GetCurlError() const override { return 0; }
  void GetAllUrlInfo(std::vector<UrlCfg>&) const override {}
  void GetUsedUrlInfo(std::vector<UrlCfg>&) const override {}

 private:
  static constexpr std::uint32_t kTotal = 200000000;
  std::chrono::steady_clock::time_point start_;
};

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
}

// The process's CPU time over `seconds` of wall time, as a share of one core;
// `during` runs every 100 ms meanwhile.
double MeasureShare(double seconds, const std::function<void()>& during) {
  const auto start = std::chrono::steady_clock::now();
  const double cpuStart = CpuSeconds();
  while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < seconds) {
    during();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return (CpuSeconds() - cpuStart) / wall * 100.0;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
  char home[] = "/tmp/bench-window-cpu-XXXXXX";
  if (::mkdtemp(home) == nullptr) return 1;
  ::setenv("HOME", home, 1);
  ::setenv("XDG_CONFIG_HOME", (std::string(home) + "/.config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (std::string(home) + "/.local/share").c_str(), 1);
  ::setenv("ORVANE_SYSROOT", (std::string(home) + "/root").c_str(), 1);
  ::setenv("LC_ALL", "en_US.UTF-8", 1);
  StartupSettings& settings = MutableStartupSettings();
  settings.statsHost = "127.0.0.1:9";
  settings.descriptorSource = std::string(home) + "/no-descriptor.xml";

  std::unique_ptr<platform::WindowSystem> windows = platform::CreateWindowSystem(platform::WindowSystemChoice::kAutomatic);
  platform::ScopedWindowSystem scope(*windows);
  const bool gtk = std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
  SetupDlg dialog;
  double downloading = 0;
  double finish = 0;
  std::thread driver([&] {
    while (dialog.GetWindow() == nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    dialog.GetWindow()->KillTimer(kCountdownTimerId);
    dialog.SetDownloader(std::make_shared<MovingDownloader>());
    dialog.UpdateCtrlStatus(kViewWorking);
    dialog.State().eInstall = 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    int percent = 0;
    downloading = MeasureShare(seconds, [&] { dialog.State().downloadPercent = (++percent / 5) % 100; });
    dialog.UpdateCtrlStatus(kViewDone);
    dialog.State().eInstall = 2;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    finish = MeasureShare(seconds, [] {});
    dialog.RequestClose();
  });
  platform::DialogSpec spec;
  spec.clientSize = {SetupDlg::kDesignWidth, SetupDlg::kDesignHeight};
  windows->RunModal(dialog, spec);
  driver.join();
  std::printf("window: %s\n", gtk ? "GTK" : "headless");
  std::printf("download page animating: %5.1f %% of one core\n", downloading);
  std::printf("finish page (still):     %5.1f %% of one core\n", finish);
  std::filesystem::remove_all(home);
  return 0;
}
