#pragma once
// One install attempt at a time on a worker thread of its own: the download
// of the product package (a new downloader per attempt, polled once per
// second), then, on the same thread, the installation. Progress arrives
// through two notification receivers, one for the downloader (its threads)
// and one for the extractor (the worker or the extractor's threads). The
// worker tells the window what to show through the SetupView.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "flow/SetupState.h"
#include "flow/SetupView.h"
#include "download/IDownloader.h"
#include "platform/Status.h"

namespace orvane {

inline constexpr int kTextDownloadNeedsUpdate = 42;

class InstallWorker {
 public:
  // `descriptorSource`: "" for the embedded descriptor, else a file or an
  // http(s) URL of one.
  InstallWorker(SetupState& state, SetupView& view, std::string descriptorSource);
  // Joins the attempt and every release thread.
  ~InstallWorker();
  InstallWorker(const InstallWorker&) = delete;
  InstallWorker& operator=(const InstallWorker&) = delete;

  // Starts a new attempt (DoInstall) on its own thread; window thread. An
  // earlier attempt must have ended (it is joined).
  void Start();
  // True while an attempt's thread runs.
  bool Running() const { return running_.load(); }
  // Waits until the attempt has ended.
  void Join();
  // Stops the running download or extraction, if any, and ends the attempt's wait; window thread (closing).
  void StopDownload();
  // The running attempt's downloader, shared with the caller (the download
  // page's painters and the information view read its status); nullptr
  // between downloads. Any thread.
  std::shared_ptr<IDownloader> CurrentDownloader();

  // The attempt: the download phase when no package path is known, else the install phase.
  void DoInstall();
  int OnDownloadNotify(int code, std::uint32_t value, long extra);
  int OnInstallNotify(int code, std::int32_t value, std::int32_t extra);
  // 1 for a first install into `folder`, 0 when an installation was found.
  int IsNewInstall(const std::string& folder);
  // Opens the finish page for a first install (not when silent); returns `newFlag`, or 0 when silent.
  int ShowFinishWebPage(int newFlag);
  // InstallPackage with the install notifications; logs and returns its result.
  HRESULT InstallFile(const std::string& packagePath, const std::string& folder);

  // Where the embedded descriptor comes from (the program's resources by
  // default); tests replace it. Set before Start.
  using DescriptorLookup = std::function<std::optional<std::string_view>(int resourceId)>;
  void SetDescriptorLookup(DescriptorLookup lookup) { descriptorLookup_ = std::move(lookup); }

  // The package file name of this run's version text (LumtarOrvane_x64(1.0.0.3 ).exe).
  static std::string PackageFileName(const std::string& appId, const std::string& versionText);

 private:
  void DownloadPhase();
  void InstallPhase();
  // Starts the downloader on the configured descriptor; the engine's status.
  HRESULT BeginDownload(IDownloader& downloader, const std::string& packagePath);
  // Waits until the download has ended (or the run closes), polling once per second.
  void WaitForDownload(IDownloader& downloader);
  void ReportDownloadEnd(IDownloader& downloader, int state);
  // Deletes a used downloader on a short-lived thread (its destructor may wait for transfers).
  void Release(std::shared_ptr<IDownloader> downloader);
  std::shared_ptr<IDownloader> TakeDownloader();
  void Message(const std::string& text);
  void WriteInstallMarker(const std::string& folder, const PackageHeader& header);
  bool InstallStaged(const std::string& package, const std::string& folder, const PackageHeader& header);
  static bool FolderIsMadeByInstall(const std::string& folder, const std::string& keyName);
  void CreateProductIcons(const PackageHeader& header);
  // True (logged) when the run is closing: the install ends at this safe point.
  bool StopRequested(const char* where);
  void EndInstallFailed(const std::string& text);

  SetupState& state_;
  SetupView& view_;
  const std::string descriptorSource_;
  DescriptorLookup descriptorLookup_;

  std::mutex downloaderMutex_;  // guards downloader_ (the worker's and the closing thread's use)
  std::shared_ptr<IDownloader> downloader_;
  std::mutex wakeMutex_;  // with wake_: ends a poll interval early on an end notification or a stop
  std::condition_variable wake_;
  std::atomic<bool> stopRequested_{false};
  std::atomic<bool> running_{false};
  std::thread thread_;
  std::mutex releaseMutex_;  // guards releases_
  std::vector<std::thread> releases_;
};

}  // namespace orvane
