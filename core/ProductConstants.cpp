/*
 * Derives product strings from the compiled-in constants and the start-up settings: the folder
 * path, the process-name list and the two report URLs built on the statistics host.
 */
#include "core/ProductConstants.h"

#include <sstream>

#include "core/StartupSettings.h"

namespace orvane {

std::string ProductFolderPath() {
  std::string path = kMakerFolderName;
  if (!path.empty()) path += "/";
  return path + kProductFolderName;
}

std::vector<std::string> ProductProcessNames() {
  std::vector<std::string> names;
  std::stringstream list(kProductProcessList);
  // Empty pieces are skipped: "a,,b" gives two names.
  for (std::string name; std::getline(list, name, ',');) {
    if (!name.empty()) names.push_back(name);
  }
  return names;
}

std::string StatsHost() {
  const std::string& configured = GetStartupSettings().statsHost;
  return configured.empty() ? kDefaultStatsHost : configured;
}

std::string StartReportUrl() { return "http://" + StatsHost() + "/api/install/online.php"; }

std::string LogReportUrl() { return "http://" + StatsHost() + "/api/install/index_log.php"; }

}  // namespace orvane
