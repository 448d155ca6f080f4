#pragma once
// `orvane-pack stamp`: a copy of the installer with a stamped block appended
// (see trust/StampedBlock.h) that the installer prefers over what was compiled
// in: the descriptor (with its signature file, when one lies beside it) or a
// descriptor URL, the maker's public key and product profile texts.
#include <map>
#include <string>
#include <vector>

namespace orvane::pack {

struct StampOptions {
  std::string installer;
  std::string output;
  std::string descriptor;     // descriptor file to carry
  std::string descriptorUrl;  // or the URL to load it from
  std::string publicKey;      // PEM file
  std::map<std::string, std::string> profile;  // key-name, display-name, full-name, version, publisher
};

// Fills `options` from the arguments after "stamp". False with `error` set.
bool ParseStampOptions(const std::vector<std::string>& args, StampOptions& options, std::string& error);
// Writes the stamped installer (mode 0755, via a temporary file beside it).
// An installer that already carries a block has it replaced.
bool WriteStampedInstaller(const StampOptions& options, std::string& error);

}  // namespace orvane::pack
