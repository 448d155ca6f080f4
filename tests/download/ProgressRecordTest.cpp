// The progress record of an interrupted download: what Load accepts of a file
// found beside the target. Anything that is not a record of this package, as
// this engine writes it, gives no runs at all.
#include <gtest/gtest.h>

#include <cstdio>

#include <string>
#include <vector>

#include "download/ProgressRecord.h"
#include "tests/support/TempHome.h"

namespace orvane {
namespace {

// Ten bytes past three MiB, so the "run to the end" row covers the last ten bytes, from 3145728 up
// to kSize.
constexpr std::uint32_t kSize = 3 * 1048576 + 10;
const std::string kHash = "0123456789abcdef0123456789abcdef";
// Header fields: marker, version 1, package size, digest. Load compares each of them with its own
// arguments.
const std::string kHead = "orvane-runs 1 " + std::to_string(kSize) + " " + kHash + "\n";

// Each line is a one-byte run at offset 0. Repeated runs are accepted, so only the count decides
// whether the record is kept.
std::string ManyRuns(std::size_t count) {
  std::string text = kHead;
  for (std::size_t i = 0; i < count; ++i) text += "0 1\n";
  return text;
}

TEST(ProgressRecordTest, LoadAcceptsOnlyRecordsOfThisPackage) {
  using Runs = std::vector<ProgressRecord::Run>;
  struct Row {
    const char* name;
    std::string text;
    Runs expected;
  };
  // Rejection covers the whole file. "Run beyond the end" and "trailing text" start with a valid
  // run, yet give no runs at all. The count limit is 65536 runs.
  const Row rows[] = {
      {"record", kHead + "0 10\n1048576 1048600\n", {{0, 10}, {1048576, 1048600}}},
      {"no runs", kHead, {}},
      {"run to the end", kHead + "3145728 " + std::to_string(kSize) + "\n", {{3145728, kSize}}},
      {"run beyond the end", kHead + "0 10\n3145728 " + std::to_string(kSize + 1) + "\n", {}},
      {"empty run", kHead + "5 5\n", {}},
      {"another size", "orvane-runs 1 99 " + kHash + "\n0 10\n", {}},
      {"another digest", "orvane-runs 1 " + std::to_string(kSize) + " ffff\n0 10\n", {}},
      {"another version", "orvane-runs 2 " + std::to_string(kSize) + " " + kHash + "\n0 10\n", {}},
      {"trailing text", kHead + "0 10\nx\n", {}},
      {"negative numbers", kHead + "-1 10\n", {}},
      {"huge numbers", kHead + "0 99999999999999999999999\n", {}},
      {"as many runs as the engine could write", ManyRuns(65536), Runs(65536, {0, 1})},
      {"more runs than any record holds", ManyRuns(65537), {}},
  };
  test::TempHome home;
  const std::string path = ProgressRecord::PathFor(home.Path("pkg.exe"));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(ProgressRecord::Save(path, 1, "x", {}));  // replaced below through the same path
    // "wb" truncates, so a longer text from an earlier row leaves nothing behind.
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(row.text.data(), 1, row.text.size(), file);
    std::fclose(file);
    EXPECT_EQ(ProgressRecord::Load(path, kSize, kHash), row.expected);
  }
}

TEST(ProgressRecordTest, SavedRecordLoadsAgain) {
  test::TempHome home;
  const std::string path = ProgressRecord::PathFor(home.Path("pkg.exe"));
  const std::vector<ProgressRecord::Run> runs = {{0, 5}, {1048576, 2000000}};
  ASSERT_TRUE(ProgressRecord::Save(path, kSize, kHash, runs));
  EXPECT_EQ(ProgressRecord::Load(path, kSize, kHash), runs);
  ProgressRecord::Remove(path);
  // Once the file is removed, Load finds nothing and returns an empty list.
  EXPECT_TRUE(ProgressRecord::Load(path, kSize, kHash).empty());
}

}  // namespace
}  // namespace orvane
