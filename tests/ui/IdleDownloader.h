/*
 * Implements every IDownloader call as a no-op that reports success or an empty result, so a page
 * can be driven without a real download. Tests override only the calls whose answers they need.
 */
#pragma once
// A downloader that does nothing and reports a running download with no
// status; tests derive from it and override what their page reads.
#include "download/IDownloader.h"

namespace orvane::test {

class IdleDownloader : public IDownloader {
 public:
  HRESULT BeginDownloadFromData(const char*, std::size_t, const std::string&) override { return S_OK; }
  HRESULT BeginDownloadFromUrl(const std::string&, const std::string&) override { return S_OK; }
  HRESULT BeginDownloadFromFile(const std::string&, const std::string&) override { return S_OK; }
  HRESULT BeginDownload(const DownloadConfig&) override { return S_OK; }
  HRESULT StopDownload() override { return S_OK; }
  // Always claims a running download, and GetDownloadState below stays not finished, so a page
  // that reads either sees a download in progress.
  bool IsDownloading() const override { return true; }
  HRESULT SetCallback(NotifyFunction) override { return S_OK; }
  // Leaves the caller's status exactly as it was and still returns S_OK.
  HRESULT GetDownloadStatus(DownloadStatus&) const override { return S_OK; }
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
};

}  // namespace orvane::test
