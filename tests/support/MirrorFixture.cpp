/*
 * Runs the mirror.py fixture server and reads back what it did. The constructor gives each mirror
 * its own log path when none is set, turns MirrorOptions into command-line flags and hands them to
 * a FixtureServer. Requests parses that JSON-lines log with a small parser for flat objects and
 * returns MirrorRequest values sorted by id. MakeTestPackage runs make_package.py to write a
 * package and its MD5 list, and DescriptorXml writes the download descriptor naming the package's
 * size, URLs and hashes.
 */
#include "tests/support/MirrorFixture.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <map>
#include <sstream>

#include "platform/ChildProcess.h"
#include "tests/support/TempHome.h"

namespace orvane::test {
namespace {

// Log files beside the package get distinct names within one process.
std::atomic<int> g_logCounter{0};

// E.g. file "/t/p.exe" in process 42 gives "/t/p.exe.mirror-42-1.jsonl" on the first call; the
// counter is incremented first, so numbering starts at 1.
std::string DefaultLogPath(const std::string& file) {
  return file + ".mirror-" + std::to_string(::getpid()) + "-" + std::to_string(++g_logCounter) + ".jsonl";
}

// Reads a JSON string starting at the opening quote; returns the index after it.
std::size_t ReadJsonString(const std::string& text, std::size_t at, std::string* out) {
  out->clear();
  for (++at; at < text.size(); ++at) {
    char c = text[at];
    if (c == '"') return at + 1;
    if (c == '\\' && at + 1 < text.size()) {
      c = text[++at];
      if (c == 'n') c = '\n';
      else if (c == 't') c = '\t';
      else if (c == 'u') {  // the log carries ASCII; keep other code points as '?'
        const std::string hex = text.substr(at + 1, 4);
        const long code = std::strtol(hex.c_str(), nullptr, 16);
        c = code < 0x80 ? static_cast<char>(code) : '?';
        at += 4;
      }
    }
    out->push_back(c);
  }
  // npos means the closing quote was never found.
  return std::string::npos;
}

// Splits one flat JSON object into key -> raw value (strings unquoted, "null" for null).
std::map<std::string, std::string> ParseFlatObject(const std::string& line) {
  std::map<std::string, std::string> fields;
  // Only flat objects are read; a nested object or array is not parsed.
  std::size_t at = line.find('{');
  if (at == std::string::npos) return fields;
  ++at;
  while (at < line.size()) {
    at = line.find('"', at);
    if (at == std::string::npos) break;
    std::string key;
    at = ReadJsonString(line, at, &key);
    if (at == std::string::npos) break;
    at = line.find(':', at);
    if (at == std::string::npos) break;
    ++at;
    while (at < line.size() && line[at] == ' ') ++at;
    std::string value;
    // A value is either a quoted string or raw text up to the next comma or brace;
    // {"id":3,"outcome":"ok"} gives id "3" and outcome "ok".
    if (at < line.size() && line[at] == '"') {
      at = ReadJsonString(line, at, &value);
      if (at == std::string::npos) break;
    } else {
      const std::size_t end = line.find_first_of(",}", at);
      value = line.substr(at, end - at);
      // With no comma or brace left, end is npos, substr takes the rest and the loop ends below.
      at = end;
    }
    fields[key] = value;
    if (at == std::string::npos) break;
    // After a string value, this skips to the comma or brace that follows; a brace ends the
    // object.
    at = line.find_first_of(",}", at);
    if (at == std::string::npos || line[at] == '}') break;
    ++at;
  }
  return fields;
}

long long ToNumber(const std::map<std::string, std::string>& fields, const char* key, long long fallback) {
  const auto found = fields.find(key);
  // A missing, empty or null value gives the fallback; strtoll gives 0 for text that is not a
  // number.
  if (found == fields.end() || found->second.empty() || found->second == "null") return fallback;
  return std::strtoll(found->second.c_str(), nullptr, 10);
}

std::string ToText(const std::map<std::string, std::string>& fields, const char* key) {
  const auto found = fields.find(key);
  return found == fields.end() || found->second == "null" ? std::string() : found->second;
}

// Runs a program to its end; true when it exits with 0.
bool RunToEnd(std::vector<std::string> argv) {
  platform::ChildProcess child;
  // Wait runs only when Start succeeded.
  return child.Start(argv) && child.Wait() == 0;
}

}  // namespace

MirrorFixture::MirrorFixture(MirrorOptions options)
    : options_([&] {
        if (options.logPath.empty()) options.logPath = DefaultLogPath(options.file);
        return std::move(options);
      }()),
      server_("mirror.py", Arguments(options_)) {}

MirrorFixture::~MirrorFixture() { Stop(); }

bool MirrorFixture::Start(int timeoutMs) { return server_.Start(timeoutMs); }

// The mirror needs a moment to wake its held responses and log them.
void MirrorFixture::Stop() { server_.Stop(5000); }

std::string MirrorFixture::Url(const std::string& path) const {
  // A TLS certificate makes the mirror serve https.
  return (options_.tlsCert.empty() ? "http://" : "https://") + HostPort() + path;
}

std::string MirrorFixture::HostPort() const { return Host() + ":" + std::to_string(Port()); }

// The log is reread on each call, so the result covers everything logged so far.
std::vector<MirrorRequest> MirrorFixture::Requests() const { return ParseMirrorLog(ReadWholeFile(options_.logPath)); }

long long MirrorFixture::PackageBytesSent() const {
  long long total = 0;
  for (const auto& request : Requests()) {
    // Only requests whose path starts with "/download/" count toward the package bytes.
    if (request.path.rfind("/download/", 0) == 0) total += request.bytesSent;
  }
  return total;
}

std::vector<std::string> MirrorFixture::Arguments(const MirrorOptions& options) {
  std::vector<std::string> args = {"--file", options.file, "--host", options.host,
                                   "--port", std::to_string(options.port), "--flag", options.flag};
  auto add = [&args](const char* name, long long value) {
    args.push_back(name);
    args.push_back(std::to_string(value));
  };
  // Optional settings are passed whenever they hold a value, 0 included; throttle and faultTimes
  // only above 0 and status only when nonzero.
  if (options.reportedSize) add("--size", *options.reportedSize);
  if (options.flagSilent) args.push_back("--flag-silent");
  if (options.throttle > 0) add("--throttle", options.throttle);
  if (options.stallAfter) add("--stall-after", *options.stallAfter);
  if (options.resetAfter) add("--reset-after", *options.resetAfter);
  if (options.faultTimes > 0) add("--fault-times", options.faultTimes);
  if (!options.flipOffsets.empty()) {
    std::string list;
    // Offsets are joined with commas, e.g. {10, 4096} gives "10,4096".
    for (long long offset : options.flipOffsets) list += (list.empty() ? "" : ",") + std::to_string(offset);
    args.push_back("--flip");
    args.push_back(list);
  }
  if (options.ignoreRange) args.push_back("--ignore-range");
  if (options.status != 0) add("--status", options.status);
  if (options.echoDelayMs) add("--echo-delay", *options.echoDelayMs);
  if (options.firstByteDelayMs > 0) add("--first-byte-delay", options.firstByteDelayMs);
  if (!options.redirectTo.empty()) {
    args.push_back("--redirect");
    args.push_back(options.redirectTo);
  }
  if (!options.tlsCert.empty()) {
    args.insert(args.end(), {"--tls-cert", options.tlsCert, "--tls-key", options.tlsKey});
  }
  // The constructor always fills in logPath, so a mirror built from it always gets --log.
  if (!options.logPath.empty()) {
    args.push_back("--log");
    args.push_back(options.logPath);
  }
  if (!options.filesFolder.empty()) {
    args.push_back("--files");
    args.push_back(options.filesFolder);
  }
  return args;
}

std::vector<MirrorRequest> ParseMirrorLog(const std::string& text) {
  std::vector<MirrorRequest> requests;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    const auto fields = ParseFlatObject(line);
    // Lines without both method and path are skipped.
    if (!fields.count("method") || !fields.count("path")) continue;
    MirrorRequest request;
    request.id = ToNumber(fields, "id", 0);
    request.method = ToText(fields, "method");
    request.path = ToText(fields, "path");
    request.range = ToText(fields, "range");
    request.status = static_cast<int>(ToNumber(fields, "status", 0));
    // Range start and end are -1 when the log has none.
    request.rangeStart = ToNumber(fields, "start", -1);
    request.rangeEnd = ToNumber(fields, "end", -1);
    request.bytesSent = ToNumber(fields, "bytes", 0);
    request.outcome = ToText(fields, "outcome");
    requests.push_back(std::move(request));
  }
  // Requests come back in id order; entries with equal ids keep their log order.
  std::stable_sort(requests.begin(), requests.end(),
                   [](const MirrorRequest& a, const MirrorRequest& b) { return a.id < b.id; });
  return requests;
}

bool MakeTestPackage(const std::string& path, long long size, int seed, TestPackage* out) {
  // make_package.py writes the whole-file MD5 on the first line of this file and one chunk MD5 per
  // later line; the file is deleted once read.
  const std::string digestsPath = path + ".md5";
  if (!RunToEnd({"python3", FixturePath("make_package.py"), path, "--size", std::to_string(size), "--seed",
                 std::to_string(seed), "--digests", digestsPath})) {
    return false;
  }
  std::istringstream digests(ReadWholeFile(digestsPath));
  ::unlink(digestsPath.c_str());
  TestPackage package;
  package.path = path;
  package.size = size;
  std::string line;
  // An empty digests file returns false even though the package was written.
  if (!std::getline(digests, package.wholeMd5)) return false;
  while (std::getline(digests, line)) {
    if (!line.empty()) package.chunkMd5.push_back(line);
  }
  // `out` may be null when only success matters.
  if (out != nullptr) *out = std::move(package);
  return true;
}

std::string DescriptorXml(const TestPackage& package, const std::vector<std::string>& urls, int version,
                          const std::string& name) {
  std::ostringstream xml;
  xml << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      << "<download size=\"" << package.size << "\" name=\"" << name << "\" version=\"" << version << "\">\n"
      << "  <url size=\"" << urls.size() << "\">\n";
  for (std::size_t i = 0; i < urls.size(); ++i) xml << "    <item_" << i << " value=\"" << urls[i] << "\"/>\n";
  // item_0 holds the whole-file MD5 and item_1 onward the chunks, so the count is chunks plus one;
  // e.g. 3 chunks give size 4.
  xml << "  </url>\n  <hash size=\"" << package.chunkMd5.size() + 1 << "\">\n"
      << "    <item_0 value=\"" << package.wholeMd5 << "\"/>\n";
  for (std::size_t i = 0; i < package.chunkMd5.size(); ++i) {
    xml << "    <item_" << i + 1 << " value=\"" << package.chunkMd5[i] << "\"/>\n";
  }
  xml << "  </hash>\n</download>\n";
  return xml.str();
}

}  // namespace orvane::test
