#pragma once
// Rules every transfer and every output file of the download engine follows:
// only http and https are spoken (redirects included), and an output file is
// opened so that a symbolic link in its place is refused rather than followed.
// Callable from any thread.
#include <curl/curl.h>

#include <string>

namespace orvane {

// Limits a libcurl easy handle to http and https, for the first URL and for
// every redirect.
void AllowOnlyHttp(CURL* curl);

// Logs a transfer libcurl refused for its scheme; true when `result` says so.
bool LogIfSchemeRefused(int result, const std::string& url);

// Opens `path` for reading and writing, created, and emptied unless
// `keepContent`. A symbolic link, a folder or anything else that is no regular
// file is refused (nothing is truncated through it). Returns the descriptor,
// or -1 with `error` set to the errno.
int OpenOutputFile(const std::string& path, int& error, bool keepContent = false);

}  // namespace orvane
