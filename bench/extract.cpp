// build/bench-extract: the installer's extraction against `7z x` of the same
// archive, side by side, alternating.
//
//   bench-extract [--rounds N] [--tools ours,7z[,direct,copy]] [--work DIR]
//
// Generates a payload of about 300 MB in 10,000 files (text, structured
// binaries, incompressible data, nested folders, a few relative links) once,
// packs it with `7z a -mx=5 -snl` as orvane-pack does (both cached in the work
// folder, build/bench-extract-work by default), then runs one warm-up round and N
// rounds (default 5) of every tool into fresh folders, the tools' order
// rotating. Each run is a child process; its peak memory comes from wait4.
// Tools: ours (bench-extract-driver ours: the installer's path), 7z (`7z x`),
// direct (our reader writing straight into the folder: what the staging
// folder and the move cost), copy (writing the archive to a temporary file:
// what the copy the installer no longer makes would cost).
// Prints medians, the time ratio ours/7z and our peak memory above the
// driver's idle size, with the targets (ratio <= 1.0, <= 64 MB above idle).
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// kFiles is the number of generated payload files, and kLinks the number of symbolic links placed
// in links/.
constexpr int kFiles = 10000;
constexpr int kLinks = 24;

// A xorshift generator: three shift-and-xor steps on 64-bit state. A fixed seed produces the same
// payload on every run. A zero state would stay zero forever.
struct Random {
  std::uint64_t state;
  std::uint64_t Next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  }
  // Returns a value from 0 to n-1 by taking the remainder, so n must be above zero.
  std::size_t Below(std::size_t n) { return static_cast<std::size_t>(Next() % n); }
};

// Builds word text of exactly `size` bytes. Words are joined by spaces, and a line break comes
// once the column passes 72 or, at random, one time in 12. One break in three ends with a
// semicolon. The final resize cuts off the last word.
std::string Text(Random& random, std::size_t size) {
  static const char* const kWords[] = {
      "orvane", "install", "folder", "package", "mirror", "segment", "chunk", "digest", "window", "button",
      "the",    "of",      "and",    "to",      "a",      "in",      "is",    "it",     "that",   "for",
      "value",  "return",  "const",  "std",     "string", "int",     "void",  "class",  "public", "static",
      "file",   "path",    "error",  "result",  "thread", "mutex",   "lock",  "wait",   "clock",  "tick"};
  std::string out;
  // The loop can run past `size` by one word and its separator, which is why extra room is
  // reserved.
  out.reserve(size + 16);
  int column = 0;
  while (out.size() < size) {
    const char* word = kWords[random.Below(sizeof kWords / sizeof kWords[0])];
    out += word;
    column += static_cast<int>(std::strlen(word)) + 1;
    if (column > 72 || random.Below(12) == 0) {
      out += random.Below(3) == 0 ? ";\n" : "\n";
      column = 0;
    } else {
      out += ' ';
    }
  }
  out.resize(size);
  return out;
}

// Records of counters and tags with some noise: compresses to about a third.
std::string Binary(Random& random, std::size_t size) {
  std::string out(size, '\0');
  std::uint32_t counter = static_cast<std::uint32_t>(random.Next());
  // Each 16-byte record holds 4 bytes of a counter that rises by 1 to 4, then 3 random bytes, a
  // zero byte and the 8-byte tag. A tail shorter than 16 bytes stays zero; for example, size 4100
  // gives 256 records and 4 zero bytes.
  for (std::size_t i = 0; i + 16 <= size; i += 16) {
    counter += 1 + static_cast<std::uint32_t>(random.Below(4));
    std::memcpy(&out[i], &counter, 4);
    const std::uint64_t noise = random.Next();
    std::memcpy(&out[i + 4], &noise, 3);
    std::memcpy(&out[i + 8], "TAGRECRD", 8);
  }
  return out;
}

std::string Incompressible(Random& random, std::size_t size) {
  std::string out(size, '\0');
  // Fills whole 8-byte words with generator output; up to 7 trailing bytes stay zero.
  for (std::size_t i = 0; i + 8 <= size; i += 8) {
    const std::uint64_t v = random.Next();
    std::memcpy(&out[i], &v, 8);
  }
  return out;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

void GeneratePayload(const fs::path& root) {
  Random random{0x9e3779b97f4a7c15ull};
  std::vector<std::string> folders;
  // 240 folder paths under lib, each 1 to 5 levels deep with names d0 to d5. Paths can repeat, so
  // there are fewer distinct folders than 240.
  for (int i = 0; i < 240; ++i) {
    std::string folder = "lib";
    const std::size_t depth = 1 + random.Below(5);
    for (std::size_t d = 0; d < depth; ++d) folder += "/d" + std::to_string(random.Below(6));
    folders.push_back(folder);
  }
  std::vector<std::string> files;
  std::uint64_t total = 0;
  for (int i = 0; i < kFiles; ++i) {
    // i % 20 picks the kind of file. 12 in 20 are text of 1 to 24 KB, 7 in 20 are binary of 4 to
    // 80 KB, and 1 in 20 is incompressible data of 40 to 280 KB.
    const int kind = i % 20;
    const std::string folder = folders[random.Below(folders.size())];
    std::string name;
    std::string bytes;
    if (kind < 12) {
      name = folder + "/text" + std::to_string(i) + ".txt";
      bytes = Text(random, 1024 + random.Below(23 * 1024));
    } else if (kind < 19) {
      name = folder + "/module" + std::to_string(i) + ".bin";
      bytes = Binary(random, 4096 + random.Below(76 * 1024));
    } else {
      name = folder + "/media" + std::to_string(i) + ".dat";
      bytes = Incompressible(random, 40 * 1024 + random.Below(240 * 1024));
    }
    total += bytes.size();
    WriteFile(root / name, bytes);
    files.push_back(name);
  }
  fs::create_directories(root / "links");
  for (int i = 0; i < kLinks; ++i) {
    // Every fourth link points at the ../lib folder and the rest at a generated file. All targets
    // are relative to links/ and stay inside the payload.
    const std::string target = i % 4 == 0 ? "../lib" : "../" + files[random.Below(files.size())];
    fs::create_symlink(target, root / "links" / ("link" + std::to_string(i)));
  }
  std::printf("generated %d files, %.1f MB, %d links\n", kFiles, static_cast<double>(total) / 1e6, kLinks);
}

// status is the child's exit code, or -1 when the child did not exit normally or was never waited
// for. maxRssKb is the peak resident size from wait4, in kilobytes on Linux.
struct RunResult {
  bool ok = false;
  int status = -1;
  double seconds = 0;
  long maxRssKb = 0;
};

RunResult Run(const std::vector<std::string>& args, const std::string& folder = "") {
  RunResult result;
  const auto started = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  // In the child, the code changes into `folder` when one is given, sends stdout to /dev/null so
  // tool output stays out of the report, and then runs the tool. Exit code 127 marks a failed
  // chdir or exec.
  if (pid == 0) {
    if (!folder.empty() && ::chdir(folder.c_str()) != 0) ::_exit(127);
    std::vector<char*> argv;
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const int devnull = ::open("/dev/null", O_WRONLY);
    if (devnull >= 0) ::dup2(devnull, 1);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  struct rusage usage {};
  // A failed fork or wait leaves ok false and status -1. The measured seconds include the fork and
  // exec.
  if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid) return result;
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.ok = result.status == 0;
  result.maxRssKb = usage.ru_maxrss;
  return result;
}

bool SameBytes(const fs::path& a, const fs::path& b) {
  std::ifstream x(a, std::ios::binary);
  std::ifstream y(b, std::ios::binary);
  std::vector<char> left(1 << 16);
  std::vector<char> right(1 << 16);
  // Reads both files in 64 KB blocks; the files differ as soon as two blocks differ in length or
  // in bytes.
  while (x && y) {
    x.read(left.data(), static_cast<std::streamsize>(left.size()));
    y.read(right.data(), static_cast<std::streamsize>(right.size()));
    if (x.gcount() != y.gcount() || std::memcmp(left.data(), right.data(), static_cast<std::size_t>(x.gcount())) != 0) {
      return false;
    }
  }
  // Both streams must have reached their end together: the last short read sets the fail bit on
  // each of them.
  return !x && !y;
}

// The same tree: names, kinds, link targets and file bytes. Links that 7z
// did not make are counted apart: p7zip refuses every link target with ".."
// (even one that stays inside the folder) and writes a small file instead.
bool SameTree(const fs::path& reference, const fs::path& ours, std::string& difference, int& linksOnlyInOurs) {
  std::map<std::string, fs::file_type> expected;
  // Maps every path, relative to `reference`, to its type without following links.
  for (auto it = fs::recursive_directory_iterator(reference); it != fs::recursive_directory_iterator(); ++it) {
    expected[it->path().lexically_relative(reference).string()] = it->symlink_status().type();
  }
  std::size_t matched = 0;
  linksOnlyInOurs = 0;
  for (auto it = fs::recursive_directory_iterator(ours); it != fs::recursive_directory_iterator(); ++it) {
    const std::string name = it->path().lexically_relative(ours).string();
    const auto type = it->symlink_status().type();
    const auto found = expected.find(name);
    // A link in ours that 7z wrote as a file, or did not write at all, is counted apart. When the
    // name exists in the reference it still counts as matched, so the final count check can pass.
    if (type == fs::file_type::symlink && (found == expected.end() || found->second != type)) {
      if (found != expected.end()) ++matched;  // 7z's stand-in file
      ++linksOnlyInOurs;
      continue;
    }
    if (found == expected.end() || found->second != type) {
      difference = name;
      return false;
    }
    ++matched;
    if (type == fs::file_type::symlink && fs::read_symlink(reference / name) != fs::read_symlink(it->path())) {
      difference = name;
      return false;
    }
    if (type == fs::file_type::regular && !SameBytes(reference / name, it->path())) {
      difference = name;
      return false;
    }
  }
  // A matched count below the reference's count means ours lacks entries; extra entries in ours
  // already failed at the lookup above.
  if (matched != expected.size()) difference = "entries missing in ours";
  return matched == expected.size();
}

// Sorts a copy and returns the middle value, or the mean of the two middle values; for example,
// {3,1,2,4} gives 2.5. An empty list gives 0.
double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Empty pieces are skipped, so "ours,,7z," gives ours and 7z. The loop ends when start passes the
// length.
std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 5;
  std::vector<std::string> tools = {"ours", "7z"};
  fs::path work = ORVANE_BENCH_EXTRACT_WORK;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--rounds" && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--tools" && i + 1 < argc) {
      tools = Split(argv[++i]);
    } else if (arg == "--work" && i + 1 < argc) {
      work = argv[++i];
    } else {
      std::fprintf(stderr, "usage: bench-extract [--rounds N] [--tools ours,7z,direct,copy] [--work DIR]\n");
      return 2;
    }
  }
  const std::string driver = ORVANE_BENCH_EXTRACT_DRIVER;
  const fs::path payload = work / "payload";
  const fs::path archive = work / "payload.7z";
  fs::create_directories(work);
  // payload.done is written only after generation finishes, so an interrupted run regenerates
  // everything from an empty folder. The archive is removed along with the payload because it was
  // built from the old one.
  if (!fs::exists(work / "payload.done")) {
    fs::remove_all(payload);
    fs::remove(archive);
    GeneratePayload(payload);
    std::ofstream(work / "payload.done") << "1\n";
  }
  if (!fs::exists(archive)) {
    std::printf("packing with 7z a -mx=5 ...\n");
    std::fflush(stdout);
    // 7z packs from inside the payload folder so that entry names are relative, and -snl stores
    // links as links. Writing to a .part name and renaming afterwards means the archive only
    // appears when 7z succeeded.
    const RunResult packed =
        Run({"7z", "a", "-t7z", "-mx=5", "-snl", "-bd", (work / "payload.7z.part").string(), "."}, payload.string());
    if (!packed.ok) {
      std::fprintf(stderr, "7z a failed\n");
      return 1;
    }
    fs::rename(work / "payload.7z.part", archive);
  }
  std::printf("archive %s: %.1f MB\n", archive.c_str(), static_cast<double>(fs::file_size(archive)) / 1e6);

  // The driver's peak memory at idle is the baseline that "ours above idle" is measured against.
  const RunResult idle = Run({driver, "idle"});
  std::map<std::string, std::vector<double>> seconds;
  std::map<std::string, std::vector<double>> memory;
  std::map<std::string, int> failures;
  // Round 0 is the warm-up; rounds 1 to `rounds` are measured, so there are rounds+1 passes in
  // total.
  for (int round = 0; round <= rounds; ++round) {
    for (std::size_t t = 0; t < tools.size(); ++t) {
      // The tool order rotates each round: with ours,7z, round 1 runs 7z first and round 2 runs
      // ours first.
      const std::string& tool = tools[(t + static_cast<std::size_t>(round)) % tools.size()];
      const fs::path out = work / ("out-" + tool);
      fs::remove_all(out);
      fs::create_directories(out);
      ::sync();
      RunResult result;
      if (tool == "7z") {
        // Exit 2 here is p7zip refusing the payload's "../" links; the rest is extracted.
        result = Run({"7z", "x", "-y", "-bd", "-bse0", "-o" + out.string(), archive.string()});
        // p7zip refuses the "../" links and exits with 2. When lib was extracted, that run still
        // counts as successful.
        result.ok = result.ok || (result.status == 2 && fs::exists(out / "lib"));
      } else {
        result = Run({driver, tool, archive.string(), out.string()});
      }
      // Failures are counted in the warm-up round too, so they also set the exit status.
      if (!result.ok) ++failures[tool];
      if (round == 0) continue;  // warm-up
      seconds[tool].push_back(result.seconds);
      memory[tool].push_back(static_cast<double>(result.maxRssKb) / 1024.0);
      std::printf("round %d %-6s %6.2f s %7.1f MB%s\n", round, tool.c_str(), result.seconds,
                  static_cast<double>(result.maxRssKb) / 1024.0, result.ok ? "" : "  FAILED");
      std::fflush(stdout);
    }
    // The trees are compared once, after the warm-up, while out-ours and out-7z both hold a
    // complete extraction.
    if (round == 0 && std::count(tools.begin(), tools.end(), "ours") && std::count(tools.begin(), tools.end(), "7z")) {
      std::string difference;
      int links = 0;
      const bool same = SameTree(work / "out-7z", work / "out-ours", difference, links);
      std::printf("output of ours against 7z x: %s%s (links only ours kept: %d)\n", same ? "identical" : "DIFFERS at ",
                  difference.c_str(), links);
    }
  }

  const double idleMb = static_cast<double>(idle.maxRssKb) / 1024.0;
  std::printf("\n%-8s %10s %14s %8s\n", "tool", "median s", "median peak MB", "failed");
  for (const auto& tool : tools) {
    std::printf("%-8s %10.2f %14.1f %8d\n", tool.c_str(), Median(seconds[tool]), Median(memory[tool]), failures[tool]);
  }
  std::printf("driver idle: %.1f MB\n", idleMb);
  if (seconds.count("ours") && seconds.count("7z")) {
    // For example, a median of 4.0 s for ours against 5.0 s for 7z gives 0.80, and the target is
    // met.
    const double ratio = Median(seconds["ours"]) / Median(seconds["7z"]);
    const double above = Median(memory["ours"]) - idleMb;
    std::printf("time ratio ours/7z: %.2f (target <= 1.00: %s)\n", ratio, ratio <= 1.0 ? "met" : "MISSED");
    std::printf("ours above idle: %.1f MB (target <= 64 MB: %s)\n", above, above <= 64.0 ? "met" : "MISSED");
  }
  // Exits with 1 when any tool failed in any round.
  for (const auto& [tool, count] : failures) {
    if (count > 0) return 1;
  }
  return 0;
}
