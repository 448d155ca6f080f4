/*
 * Tests the installer's extraction path from end to end and in parts, using archives made by the
 * real 7z program. The C7ZOperator tests unpack every codec, refuse hostile or broken archives,
 * overwrite existing entries without following links, report rising progress, and stop on request.
 * Further tests check the pieces on their own: the entry-path and link-target checks, the
 * ExtractedTree writer, MoveTreeInto (which moves a staged tree into the installation folder), the
 * private temporary folders, and removal of temp trees. Every test works inside its own
 * test::TempHome, and tests that set the tick source or the stop flag reset them before they end.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <set>

#include "install/ArchiveEntryCheck.h"
#include "install/ArchiverMain.h"
#include "install/C7ZOperator.h"
#include "install/ExtractedTree.h"
#include "install/InstallResult.h"
#include "install/PackageInstaller.h"
#include "install/StagedTreeMove.h"
#include "install/TempTree.h"
#include "platform/Clock.h"
#include "platform/PathUtil.h"
#include "platform/TempFolder.h"
#include "tests/install/InstallTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempHome.h"

namespace orvane {
namespace {

// Extracts the archive file `archive` (the whole file) into `dest` through C7ZOperator.
struct UnpackOutcome {
  // True only when UnpackPackage reported success.
  bool ok = false;
  // The error text UnpackPackage filled in; it stays empty on success.
  std::string error;
  // Every (kind, value) notification in arrival order; the tests read kind 100 as progress and
  // kind 101 as an error code.
  std::vector<std::pair<std::int32_t, std::int32_t>> events;
};

// Runs one unpack with a fresh C7ZOperator and NotifyRecord, so no events from an earlier run
// appear in the outcome. The third notification argument is ignored.
UnpackOutcome Unpack(const std::string& archive, const std::string& dest, const char* password = nullptr) {
  test::NotifyRecord record;
  C7ZOperator unpacker;
  unpacker.SetNotify([&](std::int32_t kind, std::int32_t value, std::int32_t) { record.Add(kind, value); });
  UnpackOutcome outcome;
  outcome.ok = unpacker.UnpackPackage(archive.c_str(), 0, -1, dest.c_str(), password, outcome.error);
  outcome.events = record.Events();
  return outcome;
}

// Prepends the program name, so callers pass only the 7z arguments; any nonzero exit status fails
// the current test.
void Run7z(std::vector<std::string> args, const std::string& folder) {
  args.insert(args.begin(), "7z");
  ASSERT_EQ(test::RunProgram(args, folder), 0);
}

// A tree with what a product holds: nested folders, text, binary bytes, an
// empty file and folder, an executable, a UTF-8 name, a link inside.
void WriteSampleTree(const std::string& src) {
  test::WriteWholeFile(src + "/readme.txt", "read me\n");
  std::string binary;
  // Fills 70000 bytes from a shifted product, so the data is neither empty nor one repeated byte.
  // For example, i = 1 gives 7919 >> 3 = 989, and the char cast keeps its low byte, 221.
  for (int i = 0; i < 70000; ++i) binary += static_cast<char>((i * 7919) >> 3);
  test::WriteWholeFile(src + "/bin/data.bin", binary);
  test::WriteWholeFile(src + "/bin/tool", "#!/bin/sh\necho tool\n");
  ::chmod((src + "/bin/tool").c_str(), 0755);
  test::WriteWholeFile(src + "/lib/deep/er/empty.dat", "");
  CreateFolderPathA(src + "/lib/empty-folder/");
  test::WriteWholeFile(src + "/docs/\xc3\xa9t\xc3\xa9 \xe6\x96\x87.txt", "utf-8 name");
  // The relative target resolves from lib/ to bin/tool, so this link stays inside the tree.
  ASSERT_EQ(::symlink("../bin/tool", (src + "/lib/tool-link").c_str()), 0);
}

// Every 7z codec a payload may use comes out byte for byte, with modes, times and links.
TEST(InstallExtractTest, ExtractsRealArchivesOfEveryCodec) {
  // Each row is a list of 7z switches for one archive; the first switch also labels the failure
  // trace.
  const std::vector<std::string> codecs[] = {
      {"-mx=5"}, {"-mx=0"}, {"-m0=BZip2"}, {"-m0=Deflate"}, {"-m0=PPMd"}, {"-mf=BCJ2", "-m0=LZMA"}, {"-ms=off"}};
  test::TempHome home;
  const std::string src = home.Path("src");
  WriteSampleTree(src);
  struct stat srcTool {};
  ASSERT_EQ(::stat((src + "/bin/tool").c_str(), &srcTool), 0);
  int row = 0;
  for (const auto& codec : codecs) {
    SCOPED_TRACE(codec.front());
    const std::string archive = home.Path("a" + std::to_string(row) + ".7z");
    // -snl stores links as links rather than their targets, and -bd turns off 7z's progress
    // display.
    std::vector<std::string> args = {"a", "-t7z", "-snl", "-bd"};
    args.insert(args.end(), codec.begin(), codec.end());
    args.insert(args.end(), {archive, "readme.txt", "bin", "lib", "docs"});
    Run7z(args, src);
    // row is incremented only here, after both names are built, so archive aN.7z pairs with folder
    // destN.
    const std::string dest = home.Path("dest" + std::to_string(row++));
    CreateFolderPathA(dest + "/");
    const UnpackOutcome outcome = Unpack(archive, dest);
    ASSERT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(test::TreeContents(dest), test::TreeContents(src));
    struct stat tool {};
    ASSERT_EQ(::stat((dest + "/bin/tool").c_str(), &tool), 0);
    // Only the permission bits are compared, so the file-type bits in st_mode do not matter.
    EXPECT_EQ(tool.st_mode & 0777, 0755u);
    EXPECT_EQ(tool.st_mtime, srcTool.st_mtime);
    EXPECT_FALSE(outcome.events.empty());
    // The last notification must be progress at its full value, 100.
    EXPECT_EQ(outcome.events.back(), (std::pair<std::int32_t, std::int32_t>{100, 100}));
  }
}

// Hostile and broken archives. A refused or broken archive leaves the output
// folder as it was (its entries are staged first) and writes nothing outside.
TEST(InstallExtractTest, HostileAndBrokenArchives) {
  // One hostile or broken case: how to build it and what the run must leave behind.
  struct Row {
    const char* name;
    // Builds `archive` from the files in `src` (plain.txt, escape.txt, bin/tool, lnk -> outside).
    std::function<void(const std::string& src, const std::string& archive, const std::string& outside)> make;
    bool ok;
    std::vector<std::int32_t> errors;             // extractor error events expected
    std::map<std::string, std::string> expected;  // the output folder afterwards (when ok)
  };
  // What every failing row must leave in the output folder: exactly the file placed there before
  // the run.
  const std::map<std::string, std::string> before = {{"old.txt", "old"}};
  // Builds an archive of plain.txt and escape.txt, then renames the escape.txt entry with 7z rn.
  // The sentinel "ABS" stands for an absolute name under the outside folder.
  auto renamed = [](const char* to) {
    return [to](const std::string& src, const std::string& archive, const std::string& outside) {
      test::Make7z(src, archive, {"plain.txt", "escape.txt"});
      const std::string target = std::string(to) == "ABS" ? outside + "/escape.txt" : to;
      Run7z({"rn", archive, "escape.txt", target}, src);
    };
  };
  // Archives bin/ together with a link named made-link that points at target. The unlink clears
  // any earlier made-link so that symlink does not fail on an existing name.
  auto withLink = [](const char* target) {
    return [target](const std::string& src, const std::string& archive, const std::string&) {
      ::unlink((src + "/made-link").c_str());
      ASSERT_EQ(::symlink(target, (src + "/made-link").c_str()), 0);
      test::Make7z(src, archive, {"bin", "made-link"});
    };
  };
  // Rows that escape through entry names fail the whole run. Rows whose only fault is a link
  // leaving the tree succeed and drop just that link, while links that stay inside are extracted
  // as links.
  const Row rows[] = {
      {"dot-dot entry", renamed("../../../outside/escape.txt"), false, {261, 262}, {}},
      {"dot-dot inside a name", renamed("bin/../../escape.txt"), false, {261, 262}, {}},
      {"absolute entry", renamed("ABS"), false, {261, 262}, {}},
      {"entry through a link",
       [](const std::string& src, const std::string& archive, const std::string&) {
         // The inner link points at bin, so an entry renamed to inner/escape.txt would be written
         // through the link.
         ASSERT_EQ(::symlink("bin", (src + "/inner").c_str()), 0);
         test::Make7z(src, archive, {"inner", "escape.txt", "plain.txt"});
         Run7z({"rn", archive, "escape.txt", "inner/escape.txt"}, src);
       },
       false, {261, 262}, {}},
      {"link climbing out", withLink("../../outside"), true, {},
       {{"old.txt", "old"}, {"bin/", ""}, {"bin/tool", "tool"}}},
      {"absolute link", withLink("/etc/passwd"), true, {}, {{"old.txt", "old"}, {"bin/", ""}, {"bin/tool", "tool"}}},
      {"link staying inside", withLink("bin/tool"), true, {},
       {{"old.txt", "old"}, {"bin/", ""}, {"bin/tool", "tool"}, {"made-link", "-> bin/tool"}}},
      {"link into a folder", withLink("./bin/"), true, {},
       {{"old.txt", "old"}, {"bin/", ""}, {"bin/tool", "tool"}, {"made-link", "-> ./bin/"}}},
      {"encrypted",
       [](const std::string& src, const std::string& archive, const std::string&) {
         Run7z({"a", "-psecret", "-bd", archive, "plain.txt"}, src);
       },
       false, {260, 262}, {}},
      {"encrypted names",
       [](const std::string& src, const std::string& archive, const std::string&) {
         Run7z({"a", "-psecret", "-mhe=on", "-bd", archive, "plain.txt"}, src);
       },
       false, {260, 262}, {}},
      {"truncated",
       [](const std::string& src, const std::string& archive, const std::string&) {
         test::Make7z(src, archive, {"plain.txt", "bin"});
         // Cuts the archive to its first 40 bytes.
         ASSERT_EQ(::truncate(archive.c_str(), 40), 0);
       },
       false, {261, 262}, {}},
      {"damaged data",
       [](const std::string& src, const std::string& archive, const std::string&) {
         std::string big;
         // Builds a text file of some megabyte size, so the archive is large enough to damage in
         // its middle.
         for (int i = 0; i < 200000; ++i) big += std::to_string(i * 7919 % 100003) + ",";
         test::WriteWholeFile(src + "/big.txt", big);
         test::Make7z(src, archive, {"big.txt"});
         std::string bytes = test::ReadFileBytes(archive);
         ASSERT_GT(bytes.size(), 4000u);
         // Flips 100 bytes starting at the middle of the archive. The size check above keeps this
         // window well away from both ends.
         for (std::size_t i = bytes.size() / 2; i < bytes.size() / 2 + 100; ++i) bytes[i] = static_cast<char>(bytes[i] ^ 0x5a);
         test::WriteWholeFile(archive, bytes);
       },
       false, {261, 262}, {}},
      {"not an archive",
       [](const std::string&, const std::string& archive, const std::string&) {
         test::WriteWholeFile(archive, std::string(5000, 'x'));
       },
       false, {261, 262}, {}},
  };
  // Each row gets a fresh TempHome, so no row can see files from another.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    test::TempHome home;
    const std::string outside = home.Path("outside");
    CreateFolderPathA(outside + "/");
    const std::string src = home.Path("src");
    test::WriteWholeFile(src + "/plain.txt", "plain");
    test::WriteWholeFile(src + "/escape.txt", "evil");
    test::WriteWholeFile(src + "/bin/tool", "tool");
    // A link in the source pointing at the outside folder. Nothing may ever be written through it.
    ASSERT_EQ(::symlink(outside.c_str(), (src + "/lnk").c_str()), 0);
    const std::string archive = home.Path("x.7z");
    row.make(src, archive, outside);
    // The output folder is nested two levels deep, so the size check below can count its parent
    // folders.
    const std::string dest = home.Path("dest/a/b");
    test::WriteWholeFile(dest + "/old.txt", "old");

    test::LogCapture log;
    const UnpackOutcome outcome = Unpack(archive, dest);
    EXPECT_EQ(outcome.ok, row.ok) << outcome.error;
    std::vector<std::int32_t> errors;
    for (const auto& [kind, value] : outcome.events) {
      // Keeps only the values of kind 101 events, in order, to compare with the row's expected
      // errors.
      if (kind == 101) errors.push_back(value);
    }
    EXPECT_EQ(errors, row.errors);
    EXPECT_TRUE(test::TreeContents(dest) == (row.ok ? row.expected : before));  // (not printed: may be large)
    // Whatever the row did, nothing may land in the outside folder through a link or an absolute
    // name.
    EXPECT_TRUE(test::TreeContents(outside).empty());
    // For example, with only old.txt left, dest holds 1 entry and home/dest holds a/, a/b/ and
    // a/b/old.txt, which is 3 = 1 + 2. Any leftover staging folder beside dest would break this
    // count.
    EXPECT_EQ(test::TreeContents(home.Path("dest")).size(), test::TreeContents(dest).size() + 2);  // a/, a/b/
  }
}

// What the output folder holds is replaced without a question: files, a
// read-only file, links standing where the archive has a file or a folder
// (never followed), while files the archive does not name stay.
TEST(InstallExtractTest, ReplacesWhatTheFolderHolds) {
  test::TempHome home;
  const std::string outside = home.Path("outside");
  test::WriteWholeFile(outside + "/a.txt", "precious");
  const std::string src = home.Path("src");
  test::WriteWholeFile(src + "/data/a.txt", "new");
  test::WriteWholeFile(src + "/file.txt", "new file");
  test::WriteWholeFile(src + "/ro.txt", "new ro");
  test::WriteWholeFile(src + "/sub/b.txt", "new b");
  test::Make7z(src, home.Path("p.7z"), {"data", "file.txt", "ro.txt", "sub"});
  const std::string dest = home.Path("dest");
  test::WriteWholeFile(dest + "/ro.txt", "old ro");
  ::chmod((dest + "/ro.txt").c_str(), 0444);
  test::WriteWholeFile(dest + "/sub/b.txt", "old b");
  test::WriteWholeFile(dest + "/sub/keep.txt", "keep");
  // A link to the outside folder stands where the archive has a folder named data.
  ASSERT_EQ(::symlink(outside.c_str(), (dest + "/data").c_str()), 0);
  // A link to outside/a.txt stands where the archive has a plain file.
  ASSERT_EQ(::symlink((outside + "/a.txt").c_str(), (dest + "/file.txt").c_str()), 0);
  const UnpackOutcome outcome = Unpack(home.Path("p.7z"), dest);
  ASSERT_TRUE(outcome.ok) << outcome.error;
  // The outside file is unchanged, so neither link was followed while writing.
  EXPECT_EQ(test::ReadFileBytes(outside + "/a.txt"), "precious");
  const std::map<std::string, std::string> expected = {
      {"data/", ""},          {"data/a.txt", "new"}, {"file.txt", "new file"}, {"ro.txt", "new ro"},
      {"sub/", ""},           {"sub/b.txt", "new b"}, {"sub/keep.txt", "keep"}};
  // Both links are now replaced by a real folder and a real file, and sub/keep.txt, which the
  // archive does not name, stays.
  EXPECT_EQ(test::TreeContents(dest), expected);
  // A second run over the first one's result changes nothing.
  ASSERT_TRUE(Unpack(home.Path("p.7z"), dest).ok);
  EXPECT_EQ(test::TreeContents(dest), expected);
}

TEST(InstallExtractTest, ProgressOfALargerArchiveRisesTo100) {
  test::TempHome home;
  const std::string src = home.Path("src");
  // 8 MiB of bytes taken from a linear congruential sequence. Each char takes the top byte of the
  // state, so -mx=1 cannot shrink the data to almost nothing.
  std::string big(8 * 1024 * 1024, '\0');
  unsigned state = 12345;
  for (auto& c : big) {
    state = state * 1103515245u + 12345u;
    c = static_cast<char>(state >> 24);
  }
  test::WriteWholeFile(src + "/big.bin", big);
  // Twenty 100000-byte slices of the same data, starting 1000 bytes apart, so neighbouring slices
  // overlap.
  for (int i = 0; i < 20; ++i) test::WriteWholeFile(src + "/small/" + std::to_string(i), big.substr(i * 1000, 100000));
  Run7z({"a", "-mx=1", "-bd", home.Path("big.7z"), "big.bin", "small"}, src);
  const std::string dest = home.Path("dest");
  CreateFolderPathA(dest + "/");
  const UnpackOutcome outcome = Unpack(home.Path("big.7z"), dest);
  ASSERT_TRUE(outcome.ok) << outcome.error;
  // last starts at 0, so a first value of 0 also fails the rising check.
  int last = 0;
  for (const auto& [kind, value] : outcome.events) {
    // Any event other than progress, such as an error, fails the test.
    ASSERT_EQ(kind, 100);
    EXPECT_GT(value, last);  // rising, never repeated, never 0
    last = value;
  }
  EXPECT_GE(outcome.events.size(), 10u);  // in steps, not at the end only
  EXPECT_EQ(last, 100);
  EXPECT_EQ(test::ReadFileBytes(dest + "/big.bin"), big);
}

// A stop asked for while the archive is being read (the window closing) ends
// the run at the next block: the folder keeps what it held, nothing of the
// archive lands in it, and the next run goes on as usual.
TEST(InstallExtractTest, StopRequestEndsTheRunAndPlacesNothing) {
  test::TempHome home;
  const std::string src = home.Path("src");
  // Four files of 4 MiB each, so the run is still reading blocks when the first progress event
  // arrives.
  std::string data(4 * 1024 * 1024, '\0');
  unsigned state = 7;
  for (auto& c : data) {
    state = state * 1103515245u + 12345u;
    c = static_cast<char>(state >> 24);
  }
  for (int i = 0; i < 4; ++i) test::WriteWholeFile(src + "/part" + std::to_string(i) + ".bin", data);
  // The archive holds the whole source folder.
  Run7z({"a", "-mx=1", "-bd", home.Path("p.7z"), "."}, src);
  const std::string dest = home.Path("dest");
  test::WriteWholeFile(dest + "/keep.txt", "the old product");
  const std::map<std::string, std::string> before = test::TreeContents(dest);

  test::NotifyRecord record;
  C7ZOperator unpacker;
  unpacker.SetNotify([&](std::int32_t kind, std::int32_t value, std::int32_t) {
    record.Add(kind, value);
    // Requests the stop from inside the first progress callback, so the stop flag is set while
    // extraction is still running.
    if (kind == 100) RequestArchiverStop(true);  // asked from another thread in a real run
  });
  std::string error;
  const bool ok = unpacker.UnpackPackage(home.Path("p.7z").c_str(), 0, -1, dest.c_str(), nullptr, error);
  // Clears the flag; otherwise the second unpack below would also stop.
  RequestArchiverStop(false);
  EXPECT_FALSE(ok);
  // A stop surfaces as a failed extraction whose exit code is kArchiverStopped.
  EXPECT_EQ(error, "Extraction failed, exit code " + std::to_string(kArchiverStopped));
  EXPECT_EQ(test::TreeContents(dest), before);  // no staging folder, no file of the archive

  // With the flag cleared, the same archive now unpacks fully into the same folder.
  ASSERT_TRUE(Unpack(home.Path("p.7z"), dest).ok);
  EXPECT_EQ(test::ReadFileBytes(dest + "/part3.bin"), data);
}

// The installer carries its extractor: an install on a system with no 7z
// program (an empty PATH, no ORVANE_7Z) succeeds.
TEST(InstallExtractTest, InstallsWithNo7zProgram) {
  test::TempHome home;
  const std::string src = home.Path("src");
  WriteSampleTree(src);
  test::Make7z(src, home.Path("payload.7z"), {"readme.txt", "bin", "lib", "docs"});
  PackageHeader header;
  header.SetKeyName("OrvaneTest");
  // The package holds the 7z payload, the bytes "UNINSTALL" as its uninstaller, and the header.
  // WritePackage fills in the header's offsets.
  test::WritePackage(home.Path("pkg.exe"), {test::ReadFileBytes(home.Path("payload.7z")), "UNINSTALL", header});
  CreateFolderPathA(home.Path("empty-bin/"));
  // PATH points only at an empty folder, so no 7z program can be found there.
  home.SetEnv("PATH", home.Path("empty-bin"));
  home.UnsetEnv("ORVANE_7Z");
  // Confirms the archiver lookup finds no external program before the install runs.
  ASSERT_TRUE(ArchiverProgram().empty());
  test::LogCapture log;
  const std::string dest = home.Path("dest");
  ASSERT_EQ(InstallPackage(home.Path("pkg.exe").c_str(), {}, dest.c_str(), true, true), S_OK);
  auto tree = test::TreeContents(dest);
  // The uninstaller bytes are installed as uninstall.exe.
  EXPECT_EQ(tree["uninstall.exe"], "UNINSTALL");
  tree.erase("uninstall.exe");
  // Removes the installer's own files from the map, so the rest must equal the source tree.
  // Erasing a key that is absent does nothing.
  tree.erase("uninstall.exe.bin");
  EXPECT_EQ(tree, test::TreeContents(src));
  EXPECT_TRUE(log.HasLine("Temp File : " + home.Path("pkg.exe") + ", Flag : 1\n"));
}

TEST(InstallExtractTest, EntryPathTable) {
  // Each row pairs an entry path with its expected parts joined by '|', or nullptr when the path
  // must be refused. Dot parts and empty parts are dropped and backslash also separates parts, so
  // "./a//b/" gives a|b. "..b" is an ordinary name, but "..", absolute paths, drive paths and
  // paths with nothing left are refused.
  const std::pair<const char*, const char*> rows[] = {
      {"a/b.txt", "a|b.txt"}, {"./a//b/", "a|b"},  {"a\\b", "a|b"},     {"a/..b", "a|..b"},
      {"..", nullptr},         {"../x", nullptr},   {"a/../x", nullptr},  {"a\\..\\..\\x", nullptr},
      {"/etc/x", nullptr},     {"\\x", nullptr},    {"C:\\x", nullptr},   {"", nullptr},
      {".", nullptr},          {"./", nullptr},
  };
  for (const auto& [path, expected] : rows) {
    std::vector<std::string> parts;
    const bool ok = SplitEntryPath(path, parts);
    EXPECT_EQ(ok, expected != nullptr) << path;
    // A refused path has no parts worth comparing.
    if (!ok || expected == nullptr) continue;
    std::string joined;
    // Joins the parts with '|', with no separator before the first part.
    for (const auto& part : parts) joined += (joined.empty() ? "" : "|") + part;
    EXPECT_EQ(joined, expected) << path;
  }
}

TEST(InstallExtractTest, LinkTargetTable) {
  // Each row is (link target, depth, expected). A "../x" target passes at depth 1 but not at depth
  // 0, and "../../x" fails at depth 1. A ".." after a named part fails even where it would end
  // inside, as with "a/../b", and empty or absolute targets always fail.
  const std::tuple<const char*, int, bool> rows[] = {
      {"bin/tool", 0, true}, {"../x", 0, false}, {"../x", 1, true},  {"../../x", 1, false},
      {"/etc", 3, false},    {"a/../b", 2, false}, {".", 0, true},   {"", 0, false},
  };
  for (const auto& [target, depth, inside] : rows) EXPECT_EQ(LinkTargetStaysInside(target, depth), inside) << target;
}

// The tree writer on its own: hard links only to files it wrote below its
// folder, nothing through links, no set-id bits, no file over a folder.
TEST(InstallExtractTest, ExtractedTreeTable) {
  using Outcome = ExtractedTree::Outcome;
  test::TempHome home;
  test::WriteWholeFile(home.Path("outside/secret.txt"), "secret");
  const std::string root = home.Path("root");
  CreateFolderPathA(root + "/");
  ExtractedTree tree;
  ASSERT_TRUE(tree.Open(root));
  std::string why;
  // Writes one file through the tree: CreateFile hands out a descriptor, the text is written, and
  // FinishFile applies the mode. Any outcome other than kDone is returned before anything is
  // written.
  auto file = [&](const std::string& path, const std::string& text, mode_t mode) {
    int fd = -1;
    const Outcome outcome = tree.CreateFile(path, fd, why);
    if (outcome != Outcome::kDone) return outcome;
    EXPECT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    return tree.FinishFile(fd, mode, false, 0, 0, why);
  };
  // Asks for set-id bits (06755); the stat check below shows only 0755 is kept.
  EXPECT_EQ(file("d/f.txt", "f", 06755), Outcome::kDone);
  EXPECT_EQ(tree.AddLink("d/link", "f.txt", why), Outcome::kDone);
  // Links that leave the tree are skipped rather than refused, and they appear nowhere in the
  // expected tree.
  EXPECT_EQ(tree.AddLink("up", "../outside", why), Outcome::kSkipped);
  EXPECT_EQ(tree.AddLink("dirlink", "d", why), Outcome::kDone);
  EXPECT_EQ(tree.AddLink("out", home.Path("outside"), why), Outcome::kSkipped);
  // Only h1, which links to a regular file the tree wrote, succeeds. Targets outside the root,
  // missing, a link, reached through a linked folder, or a folder are refused, as is a link name
  // that leaves the root.
  const std::tuple<const char*, const char*, Outcome> hardLinks[] = {
      {"h1", "d/f.txt", Outcome::kDone},      {"h2", "../outside/secret.txt", Outcome::kRefused},
      {"h3", "d/missing", Outcome::kRefused}, {"h4", "d/link", Outcome::kRefused},
      {"h5", "dirlink/f.txt", Outcome::kRefused}, {"h6", "d", Outcome::kRefused},
      {"../h7", "d/f.txt", Outcome::kRefused},
  };
  for (const auto& [path, target, expected] : hardLinks) EXPECT_EQ(tree.AddHardLink(path, target, why), expected) << path;
  // The tree must not write through the dirlink link, whether a file or a folder.
  EXPECT_EQ(file("dirlink/x.txt", "x", 0644), Outcome::kRefused);
  EXPECT_EQ(tree.AddFolder("dirlink/sub", 0755, why), Outcome::kRefused);
  // A file cannot replace the folder d, nor sit below the file d/f.txt.
  EXPECT_EQ(file("d", "over a folder", 0644), Outcome::kRefused);
  EXPECT_EQ(file("d/f.txt/x", "under a file", 0644), Outcome::kRefused);
  EXPECT_EQ(file("/abs", "x", 0644), Outcome::kRefused);
  struct stat info {};
  ASSERT_EQ(::stat((root + "/d/f.txt").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0755u);
  const std::map<std::string, std::string> expected = {
      {"d/", ""}, {"d/f.txt", "f"}, {"d/link", "-> f.txt"}, {"dirlink", "-> d"}, {"h1", "f"}};
  EXPECT_EQ(test::TreeContents(root), expected);
  // The outside folder still holds only its own file.
  EXPECT_EQ(test::TreeContents(home.Path("outside")), (std::map<std::string, std::string>{{"secret.txt", "secret"}}));
}

// The installer's own link filter, on a tree staged by hand (whatever the
// archiver lets through): links that leave the tree are left out and named,
// links that stay inside are installed as links.
TEST(InstallExtractTest, StagedLinksLeavingTheTreeAreLeftOut) {
  test::TempHome home;
  const std::string staging = home.Path("staging");
  test::WriteWholeFile(staging + "/bin/tool", "tool");
  test::WriteWholeFile(home.Path("outside/secret.txt"), "secret");
  // From bin/, "../../outside/secret.txt" climbs past the root, and "x/../../.." leaves it too.
  // "../bin/tool" from bin/ and "bin/tool" from the root both stay inside.
  const std::pair<const char*, const char*> links[] = {
      {"up", "../outside"},       {"abs", "/etc"},           {"bin/climb", "../../outside/secret.txt"},
      {"bin/sneak", "x/../../.."}, {"inner", "bin/tool"},     {"bin/back", "../bin/tool"},
  };
  for (const auto& [name, target] : links) {
    ASSERT_EQ(::symlink(target, (staging + "/" + name).c_str()), 0) << name;
  }
  const std::string dest = home.Path("dest");
  CreateFolderPathA(dest + "/");
  // The links that leave the tree come back in result.dropped by relative path; the move itself
  // still succeeds.
  const TreeMoveResult result = MoveTreeInto(staging, dest);
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(std::set<std::string>(result.dropped.begin(), result.dropped.end()),
            (std::set<std::string>{"up", "abs", "bin/climb", "bin/sneak"}));
  const auto tree = test::TreeContents(dest);
  const std::map<std::string, std::string> expected = {
      {"bin/", ""}, {"bin/tool", "tool"}, {"bin/back", "-> ../bin/tool"}, {"inner", "-> bin/tool"}};
  EXPECT_EQ(tree, expected);
  // The file outside is unchanged after the move.
  EXPECT_EQ(test::ReadFileBytes(home.Path("outside/secret.txt")), "secret");
}

// A name that is a folder on one side and a file or link on the other fails the
// move before anything is moved; what the installation folder holds is kept.
TEST(InstallExtractTest, StagedNameOfAnotherKindFailsTheMove) {
  struct Row {
    const char* name;
    std::function<void(const std::string& staging)> stage;
    std::function<void(const std::string& dest)> existing;
  };
  const Row rows[] = {
      {"file over folder", [](const std::string& s) { test::WriteWholeFile(s + "/data", "new"); },
       [](const std::string& d) { test::WriteWholeFile(d + "/data/keep.txt", "keep"); }},
      {"folder over file", [](const std::string& s) { test::WriteWholeFile(s + "/data/new.txt", "new"); },
       [](const std::string& d) { test::WriteWholeFile(d + "/data", "keep"); }},
      {"inner link over folder",
       [](const std::string& s) {
         test::WriteWholeFile(s + "/bin/tool", "tool");
         ASSERT_EQ(::symlink("bin/tool", (s + "/data").c_str()), 0);
       },
       [](const std::string& d) { test::WriteWholeFile(d + "/data/keep.txt", "keep"); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    test::TempHome home;
    const std::string staging = home.Path("staging");
    const std::string dest = home.Path("dest");
    CreateFolderPathA(staging + "/");
    CreateFolderPathA(dest + "/");
    // This name sorts before "data". If the move had started placing entries, it would have
    // appeared in dest, which the final check rules out.
    test::WriteWholeFile(staging + "/aaa-first.txt", "first");
    row.stage(staging);
    row.existing(dest);
    const auto before = test::TreeContents(dest);
    const TreeMoveResult result = MoveTreeInto(staging, dest);
    EXPECT_FALSE(result.ok);
    // The error text must name the entry whose kind differs.
    EXPECT_NE(result.error.find("data"), std::string::npos) << result.error;
    EXPECT_EQ(test::TreeContents(dest), before);
  }
}

// A hard link in the staged tree to a file outside becomes a separate copy.
TEST(InstallExtractTest, HardLinkedFilesAreCopied) {
  test::TempHome home;
  test::WriteWholeFile(home.Path("outside/secret.txt"), "outside");
  test::WriteWholeFile(home.Path("staging/plain.txt"), "plain");
  CreateFolderPathA(home.Path("staging/sub/"));
  // A hard link inside the staged tree to a file outside it.
  ASSERT_EQ(::link(home.Path("outside/secret.txt").c_str(), home.Path("staging/sub/linked.txt").c_str()), 0);
  CreateFolderPathA(home.Path("dest/"));
  const TreeMoveResult result = MoveTreeInto(home.Path("staging"), home.Path("dest"));
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(test::ReadFileBytes(home.Path("dest/sub/linked.txt")), "outside");
  struct stat info {};
  ASSERT_EQ(::stat(home.Path("dest/sub/linked.txt").c_str(), &info), 0);
  // One link count means dest holds its own copy, not another link to the outside file.
  EXPECT_EQ(info.st_nlink, 1u);
  test::WriteWholeFile(home.Path("dest/sub/linked.txt"), "changed");
  // Writing to the installed copy leaves the outside file as it was.
  EXPECT_EQ(test::ReadFileBytes(home.Path("outside/secret.txt")), "outside");
  EXPECT_EQ(test::ReadFileBytes(home.Path("dest/plain.txt")), "plain");
}

TEST(InstallExtractTest, SetIdBitsAreDropped) {
  test::TempHome home;
  test::WriteWholeFile(home.Path("staging/tool"), "tool");
  // Sets both set-id bits on the staged file.
  ASSERT_EQ(::chmod(home.Path("staging/tool").c_str(), 06755), 0);
  CreateFolderPathA(home.Path("dest/"));
  ASSERT_TRUE(MoveTreeInto(home.Path("staging"), home.Path("dest")).ok);
  struct stat info {};
  ASSERT_EQ(::stat(home.Path("dest/tool").c_str(), &info), 0);
  // The mode after the move keeps the permission bits and loses the set-id bits.
  EXPECT_EQ(info.st_mode & 07777, 0755u);
}

// Two extractions within one millisecond get two different private folders.
TEST(InstallExtractTest, TemporaryFoldersAreUniqueAndPrivate) {
  test::TempHome home;
  // A fixed tick value forces two calls to ask for the same folder name.
  platform::SetTickSource([]() -> std::uint32_t { return 0xabcdef; });
  const std::string first = platform::MakePrivateTempFolder();
  const std::string second = platform::MakePrivateTempFolder();
  // Restores the default tick source so later tests do not see the fixed value.
  platform::SetTickSource(nullptr);
  // The first folder is named from the tick value in hex, here abcdef, under the home's tmp
  // folder.
  EXPECT_EQ(first, home.Path("tmp/abcdef/"));
  EXPECT_NE(second, first);
  ASSERT_FALSE(second.empty());
  struct stat info {};
  ASSERT_EQ(::stat(second.c_str(), &info), 0);
  // Both folders are created with mode 0700, so only the owner can use them.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat(first.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// An existing name (even a link planted there) is never used.
TEST(InstallExtractTest, PlantedNameIsNotReused) {
  test::TempHome home;
  platform::SetTickSource([]() -> std::uint32_t { return 0x1234; });
  CreateFolderPathA(home.Path("elsewhere/"));
  // Plants a link at the exact name the fixed tick 0x1234 would produce.
  ASSERT_EQ(::symlink(home.Path("elsewhere").c_str(), home.Path("tmp/1234").c_str()), 0);
  const std::string folder = platform::MakePrivateTempFolder();
  platform::SetTickSource(nullptr);
  EXPECT_NE(folder, home.Path("tmp/1234/"));
  // rfind with position 0 tests for a prefix: the folder gets the planted name plus an underscore
  // and a suffix.
  EXPECT_EQ(folder.rfind(home.Path("tmp/1234_"), 0), 0u) << folder;
}

TEST(InstallExtractTest, RemoveTempTreeDoesNotFollowLinks) {
  test::TempHome home;
  test::WriteWholeFile(home.Path("keep/file.txt"), "keep");
  test::WriteWholeFile(home.Path("t/x/y.txt"), "y");
  // A link inside the tree to a folder outside it. Removal must delete the link, not the files
  // behind it.
  ASSERT_EQ(::symlink(home.Path("keep").c_str(), home.Path("t/x/link").c_str()), 0);
  EXPECT_TRUE(RemoveTempTree(home.Path("t/")));
  EXPECT_FALSE(platform::PathFileExists(home.Path("t")));
  EXPECT_EQ(test::ReadFileBytes(home.Path("keep/file.txt")), "keep");
  // The tree is already gone, so a second removal reports failure.
  EXPECT_FALSE(RemoveTempTree(home.Path("t/")));
}

TEST(InstallExtractTest, CreateFolderPathA) {
  test::TempHome home;
  EXPECT_TRUE(CreateFolderPathA(home.Path("n/m/o/")));
  EXPECT_TRUE(platform::PathIsFolder(home.Path("n/m/o")));
  EXPECT_TRUE(CreateFolderPathA(home.Path("n/m/o")));  // existing is fine
  // A final name of 260 characters, which the call rejects.
  const std::string tooLong = home.Path("") + std::string(260, 'q');
  EXPECT_FALSE(CreateFolderPathA(tooLong));
  test::WriteWholeFile(home.Path("file"), "x");
  // Fails because an existing file stands where a parent folder is needed.
  EXPECT_FALSE(CreateFolderPathA(home.Path("file/sub")));
}

TEST(InstallExtractTest, UnpackChecksItsArguments) {
  std::string error = "untouched";
  C7ZOperator unpacker;
  // Null paths make UnpackPackage return false without writing to error.
  EXPECT_FALSE(unpacker.UnpackPackage(nullptr, 0, 1, "/tmp", nullptr, error));
  EXPECT_FALSE(unpacker.UnpackPackage("x", 0, 1, nullptr, nullptr, error));
  EXPECT_EQ(error, "untouched");
  EXPECT_FALSE(unpacker.UnpackPackage("/nonexistent/pkg", 0, 1, "/tmp", nullptr, error));
  // A missing package file is reported by path.
  EXPECT_EQ(error, "File path not exists : /nonexistent/pkg");
  const char* bad[] = {"prog", "e", "a.7z", "-oX", "-q"};
  // The "e" command line with -oX is refused at both counts: 4 arguments stops before -q, and 3
  // also drops -oX.
  EXPECT_EQ(RunArchiverMain(4, bad, nullptr, nullptr, nullptr), kArchiverCommandLineError);
  EXPECT_EQ(RunArchiverMain(3, bad, nullptr, nullptr, nullptr), kArchiverCommandLineError);
  // The "x" command with an extra -y switch is refused as well.
  const char* extraSwitch[] = {"prog", "x", "a.7z", "-oX", "-y"};
  EXPECT_EQ(RunArchiverMain(5, extraSwitch, nullptr, nullptr, nullptr), kArchiverCommandLineError);
}

}  // namespace
}  // namespace orvane
