// The demo product "Lumtar Orvane.exe". It records each start in the user's
// data folder, $XDG_DATA_HOME (else ~/.local/share) + "/lumtar-orvane-demo/
// launches.txt" (one line: the arguments joined by "|"; not beside itself,
// where a product installed by root under /opt cannot write), then:
//   - "/install" as first argument: ends at once with exit code 0
//     ($ORVANE_DEMO_EXIT_CODE overrides the code; $ORVANE_DEMO_STAY=1 makes it
//     keep running as for other arguments, to try the installer's wait);
//   - "/uninstall" or "/full_uninstall": ends at once with exit code 0
//     ($ORVANE_DEMO_STAY=1 keeps it running, to try the uninstall's bounded wait);
//   - anything else: keeps running, as the product would, until it is ended
//     or $ORVANE_DEMO_RUN_SECONDS (default 600) have passed.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/ProgramPath.h"

namespace {

// The demo's record folder in the user's data folder (created).
std::string RecordFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  std::string folder = data != nullptr && *data == '/' ? std::string(data)
                                                        : std::string(home != nullptr ? home : "/tmp") + "/.local/share";
  folder += "/lumtar-orvane-demo";
  for (std::size_t at = 1; at != std::string::npos; at = folder.find('/', at + 1)) {
    ::mkdir(folder.substr(0, at).c_str(), 0755);
  }
  ::mkdir(folder.c_str(), 0755);
  return folder;
}

bool IsArgument(int argc, char** argv, const char* text) { return argc > 1 && std::strcmp(argv[1], text) == 0; }

int EnvironmentNumber(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::atoi(value) : fallback;
}

}  // namespace

int main(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) line += (i > 1 ? "|" : "") + std::string(argv[i]);
  if (std::FILE* log = std::fopen((RecordFolder() + "/launches.txt").c_str(), "a")) {
    std::fprintf(log, "%s\n", line.c_str());
    std::fclose(log);
  }
  const char* stay = std::getenv("ORVANE_DEMO_STAY");
  const bool stays = stay != nullptr && std::strcmp(stay, "1") == 0;
  if (IsArgument(argc, argv, "/install") && !stays) return EnvironmentNumber("ORVANE_DEMO_EXIT_CODE", 0);
  if ((IsArgument(argc, argv, "/uninstall") || IsArgument(argc, argv, "/full_uninstall")) && !stays) return 0;
  for (int left = EnvironmentNumber("ORVANE_DEMO_RUN_SECONDS", 600); left > 0; --left) ::sleep(1);
  return 0;
}
