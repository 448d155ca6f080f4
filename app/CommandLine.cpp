/*
 * Turns the installer's argument list into StartupSettings and chooses whether the program runs,
 * prints help or prints the version. The loop reads args from index 1 onward, in order. --help, -h
 * and --version return at once, so any switch after them is never applied, while the ones before
 * them have already changed `settings`. A switch that takes a value uses the next argument only
 * when one exists; otherwise it falls through and nothing is set. UsageText returns the fixed text
 * that is printed for --help.
 */
#include "app/CommandLine.h"

#include <strings.h>

#include "platform/PathUtil.h"

namespace orvane {
namespace {

bool IsSwitch(const std::string& arg) {
  // The argument after --uninstall counts as the next switch, not a FILE, when it starts with "--"
  // or equals /SILENT in any letter case.
  return arg.rfind("--", 0) == 0 || ::strcasecmp(arg.c_str(), "/SILENT") == 0;
}

}  // namespace

CommandLineAction ParseCommandLine(const std::vector<std::string>& args, const std::string& programPath,
                                   StartupSettings& settings) {
  // A program started as uninstall.exe (file name compared without case, so UNINSTALL.EXE matches)
  // runs the uninstall from its own resolved path; a later --uninstall FILE can still replace that
  // path.
  if (!args.empty() && ::strcasecmp(platform::PathFileName(args[0]).c_str(), "uninstall.exe") == 0) {
    settings.runMode = 1;
    settings.startPath = programPath;
  }
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // hasValue only says that another argument follows, so "--dir" given as the last argument is
    // ignored.
    const bool hasValue = i + 1 < args.size();
    if (arg == "--help" || arg == "-h") return CommandLineAction::ShowHelp;
    if (arg == "--version") return CommandLineAction::ShowVersion;
    if (arg == "--silent" || ::strcasecmp(arg.c_str(), "/SILENT") == 0) {
      settings.silent = 1;
    } else if (arg == "--headless") {
      settings.headless = true;
    } else if (arg == "--uninstall") {
      settings.runMode = 1;
      settings.startPath = programPath;
      // For example, "--uninstall /opt/x/f --silent" takes /opt/x/f and skips it, while
      // "--uninstall --silent" keeps programPath and the loop still applies --silent.
      if (hasValue && !IsSwitch(args[i + 1])) settings.startPath = args[++i];
    } else if (arg == "--dir" && hasValue) {
      settings.installDir = args[++i];
    } else if (arg == "--descriptor" && hasValue) {
      settings.descriptorSource = args[++i];
    } else if (arg == "--stats-host" && hasValue) {
      settings.statsHost = args[++i];
    }
  }
  return CommandLineAction::Run;
}

std::string UsageText() {
  return "Usage: orvane-setup [--silent | /SILENT] [--dir DIR] [--uninstall [FILE]]\n"
         "                    [--descriptor FILE_OR_URL] [--stats-host HOST[:PORT]]\n"
         "                    [--headless] [--help] [--version]\n"
         "\n"
         "Installs Lumtar Orvane: downloads the product package from its mirrors,\n"
         "verifies it and installs it.\n"
         "\n"
         "  --silent, /SILENT      install (or uninstall) at once, without the options panel\n"
         "  --dir DIR              installation folder to propose, and to use when silent\n"
         "  --uninstall [FILE]     remove the product; FILE is a file in its folder\n"
         "  --descriptor SOURCE    download descriptor file or URL instead of the built-in one\n"
         "  --stats-host HOST      statistics service host[:port]\n"
         "  --headless             no window; the run goes on by itself, progress on stderr\n"
         "  --help                 this text\n"
         "  --version              the installer version\n"
         "\n"
         "Exit status: 0 success; 1 closed before the work ended; 2 an install check\n"
         "refused (system, folder, free space); 3 the download failed; 4 the\n"
         "installation failed; 5 the uninstall left the folder or its entry behind;\n"
         "6 no window could be shown (no display, or one that cannot be opened) and\n"
         "neither --headless nor --silent was given: nothing was changed;\n"
         "130 SIGINT; 143 SIGTERM.\n";
}

}  // namespace orvane
