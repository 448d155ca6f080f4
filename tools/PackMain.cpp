// orvane-pack: builds a product package (and its download descriptor, signed
// with --sign) from a payload folder and an uninstaller; `keygen` makes the
// maker's signing key pair, `stamp` a ready installer.
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "tools/DescriptorWriter.h"
#include "tools/KeyFiles.h"
#include "tools/PackOptions.h"
#include "tools/PackageWriter.h"
#include "tools/StampWriter.h"

namespace {

using namespace orvane::pack;

// Prints the message with an "orvane-pack:" prefix, adding the usage text when asked. It returns 2
// for a command-line mistake shown with usage and 1 for a failure while working, which lets
// scripts tell the two apart.
int Fail(const std::string& error, bool withUsage) {
  std::fprintf(stderr, "orvane-pack: %s\n%s", error.c_str(), withUsage ? PackUsage().c_str() : "");
  return withUsage ? 2 : 1;
}

int Keygen(const std::vector<std::string>& args) {
  // Only the exact form "--out NAME" is accepted; any other count or order of arguments is a usage
  // error.
  if (args.size() != 2 || args[0] != "--out") return Fail("keygen takes --out NAME", true);
  std::string error;
  if (!WriteKeyPair(args[1], error)) return Fail(error, false);
  std::printf("orvane-pack: wrote %s.key and %s.pub\n", args[1].c_str(), args[1].c_str());
  return 0;
}

int Stamp(const std::vector<std::string>& args) {
  StampOptions options;
  std::string error;
  if (!ParseStampOptions(args, options, error)) return Fail(error, true);
  if (!WriteStampedInstaller(options, error)) return Fail(error, false);
  std::printf("orvane-pack: wrote %s\n", options.output.c_str());
  return 0;
}

int Pack(const std::vector<std::string>& args) {
  PackOptions options;
  std::string error;
  if (!ParsePackOptions(args, options, error)) return Fail(error, true);
  // Stays default-filled when --sign is absent, and is then passed on as a null pointer so the
  // descriptor is written unsigned.
  DescriptorSigning signing;
  if (!options.signingKey.empty()) {
    // The key file is read before the package is built, so an unreadable key fails before anything
    // is written.
    if (!ReadTextFile(options.signingKey, signing.privatePem, error)) return Fail(error, false);
    // Without --serial: the time of packing, so a later pack has a higher serial.
    signing.serial = options.serial >= 0 ? options.serial : static_cast<long long>(std::time(nullptr));
    signing.expiresDays = options.expiresDays;
  }
  // The package is written first; the descriptor call is then given its path as its first
  // argument.
  if (!WritePackage(options, error)) return Fail(error, false);
  if (!options.descriptor.empty() &&
      !WriteDescriptor(options.output, options.descriptor, options.mirrors, error,
                       options.signingKey.empty() ? nullptr : &signing)) {
    return Fail(error, false);
  }
  std::printf("orvane-pack: wrote %s%s%s%s\n", options.output.c_str(), options.descriptor.empty() ? "" : " and ",
              options.descriptor.c_str(), options.signingKey.empty() ? "" : " (signed)");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  // Help is recognised only as the sole argument. A "--help" among other options falls through to
  // the pack parser and is reported as an unknown option.
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::fputs(PackUsage().c_str(), stdout);
    return 0;
  }
  if (!args.empty() && args[0] == "keygen") return Keygen({args.begin() + 1, args.end()});
  if (!args.empty() && args[0] == "stamp") return Stamp({args.begin() + 1, args.end()});
  // Anything not starting with a subcommand is a pack command line, including an empty one, which
  // then fails on the required options and prints usage.
  return Pack(args);
}
