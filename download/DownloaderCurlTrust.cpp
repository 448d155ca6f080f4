// The download engine's part in signed descriptors: a descriptor file is read
// once, its bytes checked against the maker's signature, and those same bytes
// parsed. Runs on the owner's thread (a file) or the descriptor thread (a URL).
#include <curl/curl.h>

#include <fstream>
#include <iterator>

#include "core/Log.h"
#include "download/DownloaderCurl.h"
#include "download/TransferRules.h"
#include "download/XMLParse.h"
#include "trust/DescriptorSeal.h"
#include "trust/TrustPolicy.h"

namespace orvane {
namespace {

constexpr long kSignatureTimeoutSeconds = 30;

struct BoundedText {
  std::string text;
  bool tooLong = false;
};

std::size_t AppendBounded(char* data, std::size_t size, std::size_t count, void* context) {
  auto* out = static_cast<BoundedText*>(context);
  const std::size_t length = size * count;
  if (out->text.size() + length > trust::kMaxSignatureText) {
    out->tooLong = true;
    return 0;  // ends the transfer
  }
  out->text.append(data, length);
  return length;
}

// Reads at most `limit` bytes of a file; false when it cannot be read or is longer.
bool ReadBounded(const std::string& path, std::size_t limit, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(limit + 1, '\0');
  in.read(out.data(), static_cast<std::streamsize>(out.size()));
  if (in.bad()) return false;
  out.resize(static_cast<std::size_t>(in.gcount()));
  return out.size() <= limit;
}

}  // namespace

HRESULT DownloaderCurl::LoadSignedFile(const std::string& path, const std::string& signatureText,
                                       const std::string& targetPath) {
  std::string bytes;
  std::string refusal;
  if (!ReadBounded(path, trust::kMaxDescriptorBytes, bytes)) {
    refusal = "it cannot be read or is larger than " + std::to_string(trust::kMaxDescriptorBytes) + " bytes";
  } else {
    trust::TrustPolicy::Instance().AcceptDescriptor(bytes, signatureText, refusal);
  }
  if (!refusal.empty()) {
    trust::ReportRefusal("descriptor", refusal);
    SetResultCode(DownloadResult::ConfigLoadError);
    // Failed (4): the owner reads it when the start fails; a load from a URL
    // ends with the notification as every failed load does.
    m_state.store(kDownloadFailed);
    return E_ABORT;
  }
  std::shared_ptr<IXMLParse> parser;
  if (CreateXMLParse(&parser) != S_OK || !parser->LoadFromText(bytes.c_str(), bytes.size())) {
    SetResultCode(DownloadResult::ConfigLoadError);
    return E_INVALIDARG;
  }
  return LoadCfg(parser, targetPath);
}

std::string DownloaderCurl::ReadSignatureFile(const std::string& path) {
  std::string text;
  return ReadBounded(path, trust::kMaxSignatureText, text) ? text : std::string();
}

std::string DownloaderCurl::FetchSignature(const std::string& url) {
  const std::string signatureUrl = url + ".sig";
  BoundedText body;
  CURLcode result = CURLE_FAILED_INIT;
  if (CURL* curl = curl_easy_init()) {
    const std::string proxy = GetProxy();
    curl_easy_setopt(curl, CURLOPT_URL, signatureUrl.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, AppendBounded);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, kSignatureTimeoutSeconds);
    // A stopping engine ends the transfer at the next progress call.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION,
                     +[](void* engine, curl_off_t, curl_off_t, curl_off_t, curl_off_t) -> int {
                       return static_cast<DownloaderCurl*>(engine)->StopRequested() ? 1 : 0;
                     });
    curl_easy_setopt(curl, CURLOPT_USERAGENT, kProbeUserAgent);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    AllowOnlyHttp(curl);
    VerifyCertificates(curl);
    if (!proxy.empty()) {
      curl_easy_setopt(curl, CURLOPT_PROXY, proxy.c_str());
      curl_easy_setopt(curl, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
    }
    result = PerformTransfer(curl, signatureUrl, "Download_Thread_Download_Cfg", "signature not fetched");
    curl_easy_cleanup(curl);
  }
  if (result != CURLE_OK || body.tooLong) {
    WriteLog("Download_Thread_Download_Cfg : signature %s not fetched (%s).", signatureUrl.c_str(),
             body.tooLong ? "too long" : curl_easy_strerror(result));
    return "";
  }
  return body.text;
}

}  // namespace orvane
