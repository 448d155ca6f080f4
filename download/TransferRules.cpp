#include "download/TransferRules.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "core/Log.h"
#include "platform/UserFiles.h"

namespace orvane {

namespace {
constexpr const char* kAllowedSchemes = "http,https";
}  // namespace

void AllowOnlyHttp(CURL* curl) {
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, kAllowedSchemes);
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, kAllowedSchemes);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
}

bool LogIfTooManyRedirects(int result, const std::string& url, const char* consequence) {
  if (result != CURLE_TOO_MANY_REDIRECTS) return false;
  WriteLog("Download : url(%s) redirects more than %ld times, %s.", url.c_str(), kMaxRedirects, consequence);
  return true;
}

bool LogIfSchemeRefused(int result, const std::string& url) {
  if (result != CURLE_UNSUPPORTED_PROTOCOL) return false;
  WriteLog("Download : url(%s) refused, only http and https are allowed.", url.c_str());
  return true;
}

void VerifyCertificates(CURL* curl) {
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  const char* bundle = std::getenv(kCaBundleVariable);
  if (bundle != nullptr && *bundle != '\0') curl_easy_setopt(curl, CURLOPT_CAINFO, bundle);  // libcurl copies it
}

bool IsCertificateRefused(int result) {
  switch (result) {
    case CURLE_PEER_FAILED_VERIFICATION:  // also CURLE_SSL_CACERT: no trusted chain, or the wrong name
    case CURLE_SSL_CACERT_BADFILE:        // the authorities could not be read
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
      return true;
    default:
      return false;
  }
}

CURLcode PerformTransfer(CURL* curl, const std::string& url, const char* context, const char* consequence) {
  char words[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, words);
  const CURLcode result = curl_easy_perform(curl);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, static_cast<char*>(nullptr));  // the buffer goes with this call
  if (context != nullptr && IsCertificateRefused(result)) {
    WriteLog("%s : certificate of %s refused (%s), %s.", context, url.c_str(),
             words[0] != '\0' ? words : curl_easy_strerror(result), consequence);
  }
  return result;
}

int OpenOutputFile(const std::string& path, int& error, bool keepContent) {
  // In the desktop user's home the file is made as that user.
  const platform::UserFileScope scope(path);
  if (!scope.Ok()) {
    error = EACCES;
    return -1;
  }
  // No O_TRUNC here: the file is emptied only once it is known to be a regular
  // file. O_NONBLOCK keeps a FIFO planted in its place from blocking the open.
  const int file = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
  if (file < 0) {
    error = errno;
    return -1;
  }
  struct stat info {};
  if (::fstat(file, &info) != 0 || !S_ISREG(info.st_mode)) {
    error = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    ::close(file);
    return -1;
  }
  const int flags = ::fcntl(file, F_GETFL);
  if (flags >= 0) ::fcntl(file, F_SETFL, flags & ~O_NONBLOCK);
  if (!keepContent && ::ftruncate(file, 0) != 0) {
    error = errno;
    ::close(file);
    return -1;
  }
  return file;
}

}  // namespace orvane
