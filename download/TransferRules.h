#pragma once
// Rules every transfer and every output file of the download engine follows:
// only http and https are spoken (redirects included, at most five of them), an https server must show
// a certificate the machine trusts, and an output file is opened so that a
// symbolic link in its place is refused rather than followed.
// Callable from any thread.
#include <curl/curl.h>

#include <string>

namespace orvane {

// Most redirects one transfer follows; a server that sends more (one that
// redirects to itself) ends the transfer with CURLE_TOO_MANY_REDIRECTS.
inline constexpr long kMaxRedirects = 5;

// Limits a libcurl easy handle to http and https, for the first URL and for
// every redirect, and to kMaxRedirects redirects.
void AllowOnlyHttp(CURL* curl);

// Logs a transfer that ended in a redirect loop; true when `result` says so.
bool LogIfTooManyRedirects(int result, const std::string& url, const char* consequence);

// Logs a transfer libcurl refused for its scheme; true when `result` says so.
bool LogIfSchemeRefused(int result, const std::string& url);

// Environment variable naming a PEM file of certificate authorities that https
// servers are checked against instead of the system's bundle (private mirror
// networks, tests).
inline constexpr const char* kCaBundleVariable = "ORVANE_CA_BUNDLE";

// Certificate checks of an https transfer: the server's chain must lead to a
// trusted authority and the certificate must be made for the host name asked
// (libcurl's defaults, stated here so that nothing turns them off). The
// authorities are the system's, or those of $ORVANE_CA_BUNDLE when it is set.
void VerifyCertificates(CURL* curl);

// True when `result` says the server's certificate was refused, or the
// authorities to check it against could not be read.
bool IsCertificateRefused(int result);

// Performs the transfer set up on `curl` for `url`. A refused certificate is
// logged with libcurl's own words:
//   "<context> : certificate of <url> refused (<words>), <consequence>."
// `context` null: nothing is logged.
CURLcode PerformTransfer(CURL* curl, const std::string& url, const char* context, const char* consequence);

// Opens `path` for reading and writing, created, and emptied unless
// `keepContent`. A symbolic link, a folder or anything else that is no regular
// file is refused (nothing is truncated through it). Returns the descriptor,
// or -1 with `error` set to the errno.
int OpenOutputFile(const std::string& path, int& error, bool keepContent = false);

}  // namespace orvane
