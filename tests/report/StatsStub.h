#pragma once
// Runs tests/fixtures/stats_stub.py with one reply mode and reads back what it
// recorded: every request's path, form fields and uploaded files, in order.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/StartupSettings.h"
#include "report/JsonText.h"
#include "tests/support/FixtureServer.h"
#include "tests/support/TempHome.h"

namespace orvane::test {

struct RecordedFile {
  std::string name;
  std::string fileName;
  std::string content;
};

struct RecordedRequest {
  std::string path;
  std::vector<std::pair<std::string, std::string>> fields;
  std::vector<RecordedFile> files;
  std::vector<std::string> order;  // names of all parts, fields and files, as sent

  std::string Field(const std::string& name) const {
    for (const auto& field : fields) {
      if (field.first == name) return field.second;
    }
    return "";
  }
  std::vector<std::string> FieldNames() const {
    std::vector<std::string> names;
    for (const auto& field : fields) names.push_back(field.first);
    return names;
  }
};

class StatsStub {
 public:
  StatsStub(const std::string& folder, const std::string& mode)
      : record_(folder + "/stats-" + mode + ".jsonl"), server_("stats_stub.py", {"--mode", mode, "--record", record_}) {}

  bool Start() { return server_.Start(); }
  std::string Url(const std::string& path) const { return server_.BaseUrl() + path; }
  std::string HostPort() const { return server_.Host() + ":" + std::to_string(server_.Port()); }

  std::vector<RecordedRequest> Requests() const {
    std::vector<RecordedRequest> requests;
    std::istringstream lines(ReadWholeFile(record_));
    for (std::string line; std::getline(lines, line);) {
      const auto json = nlohmann::json::parse(line, nullptr, false);
      if (json.is_discarded()) continue;
      RecordedRequest request;
      request.path = json.value("path", "");
      for (const auto& field : json.value("fields", nlohmann::json::array())) {
        request.fields.emplace_back(field.at(0).get<std::string>(), field.at(1).get<std::string>());
      }
      for (const auto& file : json.value("files", nlohmann::json::array())) {
        request.files.push_back(
            {file.at(0).get<std::string>(), file.at(1).get<std::string>(), file.at(2).get<std::string>()});
      }
      for (const auto& name : json.value("order", nlohmann::json::array())) request.order.push_back(name.get<std::string>());
      requests.push_back(std::move(request));
    }
    return requests;
  }

 private:
  std::string record_;
  FixtureServer server_;
};

// Keys of a JSON object text, in order.
inline std::vector<std::string> JsonKeys(const std::string& text) {
  std::vector<std::string> keys;
  const auto json = nlohmann::ordered_json::parse(text, nullptr, false);
  if (json.is_object()) {
    for (const auto& [key, value] : json.items()) keys.push_back(key);
  }
  return keys;
}

// The value of `key` in a JSON object text: strings as they are, other values
// in the reports' compact form ("1015", "[...]"); "<missing>" when absent.
inline std::string JsonValue(const std::string& text, const std::string& key) {
  const auto json = nlohmann::ordered_json::parse(text, nullptr, false);
  if (!json.is_object() || !json.contains(key)) return "<missing>";
  const auto& item = json.at(key);
  if (item.is_string()) return item.get<std::string>();
  return PrintJsonText(item);
}

// Points the statistics host at a stub for the life of the object.
class StatsHostOverride {
 public:
  explicit StatsHostOverride(const std::string& hostPort) : saved_(MutableStartupSettings().statsHost) {
    MutableStartupSettings().statsHost = hostPort;
  }
  ~StatsHostOverride() { MutableStartupSettings().statsHost = saved_; }
  StatsHostOverride(const StatsHostOverride&) = delete;
  StatsHostOverride& operator=(const StatsHostOverride&) = delete;

 private:
  std::string saved_;
};

}  // namespace orvane::test
