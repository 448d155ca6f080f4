#pragma once
// The command line of orvane-pack.
#include <string>
#include <vector>

namespace orvane::pack {

struct PackOptions {
  std::string payloadFolder;
  std::string uninstaller;
  std::string output;
  std::string keyName;
  std::string displayName;
  std::string fullName;
  std::string version;
  std::string date;        // YYYY-MM-DD
  std::string web;
  std::string publisher;
  bool x64 = false;
  std::string descriptor;  // where to write the download descriptor; empty: none
  std::vector<std::string> mirrors;
  std::string signingKey;      // --sign: private key file; empty: an unsigned descriptor
  long long serial = -1;       // --serial; -1: the time of packing in seconds since 1970
  long long expiresDays = 30;  // --expires: the signed descriptor's lifetime in days
};

// Fills `options` from the arguments (without the program name); texts not
// given take the product profile's values and today's date. False with
// `error` set for unknown options, missing values or bad combinations.
bool ParsePackOptions(const std::vector<std::string>& args, PackOptions& options, std::string& error);
std::string PackUsage();
// A whole number of at most 15 digits (no sign); false for anything else.
bool ParseCount(const std::string& text, long long& value);

}  // namespace orvane::pack
