/*
 * Turns the pack command line into PackOptions. The text fields are first seeded from the product
 * profile, today's local date and a home-page address built from the version, and the arguments
 * then overwrite them. Each option comes in one of four kinds: a single flag, a repeatable mirror,
 * a numeric value or a text value. The numeric and text options are mapped to the fields they
 * fill. After the loop come the checks for required options, the date shape and the options that
 * only make sense together.
 */
#include "tools/PackOptions.h"

#include <ctime>
#include <map>

#include "core/ProductConstants.h"
#include "core/ProductInfo.h"

namespace orvane::pack {
namespace {

// Uses local time, so the default date is the packing machine's calendar day.
std::string Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local {};
  ::localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

// Checks only the shape: four digits, dash, two digits, dash, two digits. Month and day ranges are
// not checked, so "2024-19-40" passes.
bool IsDate(const std::string& text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

}  // namespace

// Allows at most 15 digits, so std::stoll can never overflow. Leading zeros are accepted ("007"
// gives 7), and an empty text, a sign or any other character makes it return false without
// touching `value`.
bool ParseCount(const std::string& text, long long& value) {
  if (text.empty() || text.size() > 15 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  value = std::stoll(text);
  return true;
}

std::string PackUsage() {
  return "usage: orvane-pack --payload DIR --uninstaller FILE --out PACKAGE\n"
         "                   [--key-name T] [--display-name T] [--full-name T] [--version T]\n"
         "                   [--date YYYY-MM-DD] [--web URL] [--publisher T] [--x64]\n"
         "                   [--descriptor OUT.xml --mirror URL ...\n"
         "                    [--sign KEY [--serial N] [--expires DAYS]]]\n"
         "       orvane-pack keygen --out NAME\n"
         "       orvane-pack stamp --installer PROGRAM --out NAME\n"
         "                   [--descriptor FILE | --descriptor-url URL] [--public-key FILE]\n"
         "                   [--key-name T] [--display-name T] [--full-name T] [--version T] [--publisher T]\n";
}

bool ParsePackOptions(const std::vector<std::string>& args, PackOptions& options, std::string& error) {
  const auto profile = GetProductInfo();
  options.keyName = profile->GetKeyName();
  options.displayName = profile->GetDisplayName();
  options.fullName = profile->GetFullName();
  options.version = profile->GetVersion();
  options.publisher = profile->GetPublisher();
  options.date = Today();
  // The default web address follows the profile's version. It changes again below when --version
  // is given, unless --web came earlier.
  options.web = std::string(kHomePageUrl) + options.version;
  bool webGiven = false;

  // Text options mapped to the fields they overwrite; repeating one keeps the last value.
  const std::map<std::string, std::string*> texts = {
      {"--payload", &options.payloadFolder}, {"--uninstaller", &options.uninstaller},
      {"--out", &options.output},            {"--key-name", &options.keyName},
      {"--display-name", &options.displayName}, {"--full-name", &options.fullName},
      {"--version", &options.version},       {"--date", &options.date},
      {"--web", &options.web},               {"--publisher", &options.publisher},
      {"--descriptor", &options.descriptor}, {"--sign", &options.signingKey}};
  // The numeric options are parsed with ParseCount, so negative values cannot be given. That is
  // why -1 can mark "no --serial".
  const std::map<std::string, long long*> numbers = {{"--serial", &options.serial},
                                                     {"--expires", &options.expiresDays}};
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // --x64 is the only option without a value.
    if (arg == "--x64") {
      options.x64 = true;
      continue;
    }
    const bool isMirror = arg == "--mirror";
    const auto text = texts.find(arg);
    const auto number = numbers.find(arg);
    if (!isMirror && text == texts.end() && number == numbers.end()) {
      error = "unknown option " + arg;
      return false;
    }
    // Every other option needs a following argument. A known option in last place is reported as
    // missing its value.
    if (i + 1 >= args.size()) {
      error = "option " + arg + " needs a value";
      return false;
    }
    const std::string& value = args[++i];
    if (isMirror) {
      // Mirrors accumulate in the order given, instead of replacing one another.
      options.mirrors.push_back(value);
    } else if (number != numbers.end()) {
      if (!ParseCount(value, *number->second)) {
        error = "option " + arg + " needs a whole number from 0: " + value;
        return false;
      }
    } else {
      *text->second = value;
      if (arg == "--web") webGiven = true;
      // An explicit --web wins in either order. With "--version 2.1 --web X" the web is X; with
      // "--web X --version 2.1", webGiven is already true, so X is kept.
      if (arg == "--version" && !webGiven) options.web = std::string(kHomePageUrl) + value;
    }
  }
  if (options.payloadFolder.empty() || options.uninstaller.empty() || options.output.empty()) {
    error = "--payload, --uninstaller and --out are required";
    return false;
  }
  if (!IsDate(options.date)) {
    error = "--date must have the form YYYY-MM-DD: " + options.date;
    return false;
  }
  if (!options.descriptor.empty() && options.mirrors.empty()) {
    error = "--descriptor needs at least one --mirror URL";
    return false;
  }
  if (!options.signingKey.empty() && options.descriptor.empty()) {
    error = "--sign is only used with --descriptor";
    return false;
  }
  // The defaults -1 and 30 are how the parser tells that --serial or --expires was given.
  if (options.signingKey.empty() && (options.serial >= 0 || options.expiresDays != 30)) {
    error = "--serial and --expires are only used with --sign";
    return false;
  }
  if (options.descriptor.empty() && !options.mirrors.empty()) {
    error = "--mirror is only used with --descriptor";
    return false;
  }
  return true;
}

}  // namespace orvane::pack
