/*
 * Tests the package installer end to end: each case builds a package file from a small 7z payload,
 * an uninstaller image and a PackageHeader, then checks what InstallPackage leaves in the
 * destination, the error code and name it records, the notification events it sends and the log
 * lines it writes. The package layout is a lead-in whose bytes 32 to 35 give the header's offset;
 * the header then gives the offset and size of the payload and of the uninstaller. Most failure
 * cases corrupt one of these numbers and check that nothing is written. The error state read back
 * through GetInstallErrorCode and GetInstallErrorName is global, so each check reads it right
 * after its own install call.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "core/FolderHelpers.h"
#include "install/InstallResult.h"
#include "install/PackageHeader.h"
#include "install/PackageInstaller.h"
#include "platform/PathUtil.h"
#include "tests/install/InstallTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempHome.h"

namespace orvane {
namespace {

using test::NotifyRecord;
using Events = std::vector<std::pair<std::int32_t, std::int32_t>>;

// Builds a notify callback that appends each (kind, value) pair to `record`; the lambda holds
// `record` by reference, so the record must outlive every install that uses the callback.
InstallNotify Recorder(NotifyRecord& record) {
  return [&record](std::int32_t kind, std::int32_t value, std::int32_t reserved) {
    // Every notification is expected to pass zero as its third argument.
    EXPECT_EQ(reserved, 0);
    record.Add(kind, value);
  };
}

// A 7z payload made from a small tree: a.txt, sub/b.bin, sub/deeper/c.txt.
std::string SamplePayload(const test::TempHome& home) {
  // The source tree lives inside the temporary home, so each test gets its own payload and nothing
  // is shared between cases.
  const std::string src = home.Path("src");
  test::WriteWholeFile(src + "/a.txt", "alpha\n");
  test::WriteWholeFile(src + "/sub/b.bin", std::string("\0\1\2binary", 9));
  test::WriteWholeFile(src + "/sub/deeper/c.txt", "gamma");
  // Only "a.txt" and "sub" are named; the archive must still hold sub/b.bin and sub/deeper/c.txt,
  // which the install tests read back.
  test::Make7z(src, home.Path("payload.7z"), {"a.txt", "sub"});
  // The archive is returned as raw bytes so that callers can cut it, pad it or place it at any
  // offset inside a package.
  return test::ReadFileBytes(home.Path("payload.7z"));
}

// Only key name, display name and version are set; every other field keeps the zero bytes of a
// fresh header.
PackageHeader SampleHeader() {
  PackageHeader header;
  header.SetKeyName("OrvaneTest");
  header.SetDisplayName("Orvane Test");
  header.SetVersion("1.2.3.4");
  return header;
}

// The expected names are taken verbatim from InstallErrorName's table, spellings included.
TEST(InstallErrorTest, NamesOfTheResultCodes) {
  const std::pair<std::int32_t, const char*> rows[] = {
      {0, "NoError"},           {10000, "PointNull"},       {10001, "SetupFileError"},
      {10002, "DirWriteError"}, {10003, "MallocBrror"},     {10004, "InstallFileError"},
      {10005, "OpenFileError"}, {10006, "OffsetError"},     {10007, "ReadFileError"},
      {10008, "UnzipFileError"}, {10009, "10009"},          {9999, "9999"},
      {-1, "-1"},               {2, "2"}};
  // Codes outside the table, such as 9999, 10009, -1 and 2, come back as their own decimal text.
  for (const auto& [code, name] : rows) EXPECT_EQ(InstallErrorName(code), name) << code;
}

TEST(InstallPackageTest, NullPackagePathFailsWithoutNotification) {
  NotifyRecord record;
  // A null package path is rejected before anything else happens: no notification is sent and the
  // code is kInstallPointNull.
  EXPECT_EQ(InstallPackage(nullptr, Recorder(record), "/nonexistent", true, true), E_POINTER);
  EXPECT_EQ(GetInstallErrorCode(), kInstallPointNull);
  EXPECT_EQ(GetInstallErrorName(), "PointNull");
  EXPECT_TRUE(record.Events().empty());
}

TEST(InstallPackageTest, MissingPackageGivesMinusOne) {
  test::TempHome home;
  test::LogCapture log;
  NotifyRecord record;
  EXPECT_EQ(InstallPackage(home.Path("none.exe").c_str(), Recorder(record), home.Path("dest").c_str(), true, true),
            E_FAIL);
  // A failed install sends a (0, 0) event first and a kind 2 event last; the value 10001 is the
  // one this path sends.
  EXPECT_EQ(record.Events(), (Events{{0, 0}, {2, 10001}}));
  // The error code is left at -1, which has no table name and so reads back as "-1".
  EXPECT_EQ(GetInstallErrorName(), "-1");
  EXPECT_TRUE(log.HasLine("Open file error -1.\n"));
}

TEST(InstallPackageTest, InstallsPayloadAndWritesUninstaller) {
  test::TempHome home;
  test::LogCapture log;
  SetInstallErrorCode(kInstallNoError);
  const PackageHeader header =
      test::WritePackage(home.Path("pkg.exe"), {SamplePayload(home), "UNINSTALLER-IMAGE", SampleHeader()});
  const std::string dest = home.Path("opt/Orvane");
  NotifyRecord record;
  ASSERT_EQ(InstallPackage(home.Path("pkg.exe").c_str(), Recorder(record), dest.c_str(), true, true), S_OK);

  EXPECT_EQ(test::ReadFileBytes(dest + "/a.txt"), "alpha\n");
  EXPECT_EQ(test::ReadFileBytes(dest + "/sub/b.bin"), std::string("\0\1\2binary", 9));
  EXPECT_EQ(test::ReadFileBytes(dest + "/sub/deeper/c.txt"), "gamma");
  EXPECT_EQ(test::ReadFileBytes(dest + "/uninstall.exe"), "UNINSTALLER-IMAGE");
  const std::string bin = test::ReadFileBytes(dest + "/uninstall.exe.bin");
  // uninstall.exe.bin holds exactly one header block, no more and no less.
  ASSERT_EQ(bin.size(), PackageHeader::kSize);
  EXPECT_EQ(bin, std::string(reinterpret_cast<const char*>(header.Bytes()), PackageHeader::kSize));
  struct stat info {};
  ASSERT_EQ(::stat((dest + "/uninstall.exe").c_str(), &info), 0);
  // The uninstaller must be executable by its owner after the install.
  EXPECT_TRUE(info.st_mode & S_IXUSR);
  // A successful install records the destination as the install path.
  EXPECT_EQ(GetInstallPath(), dest);
  EXPECT_EQ(GetInstallErrorCode(), kInstallNoError);

  const Events events = record.Events();
  // A success sends at least a start event, one kind 100 event and an end event.
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.front(), (std::pair<std::int32_t, std::int32_t>{0, 0}));
  EXPECT_EQ(events.back(), (std::pair<std::int32_t, std::int32_t>{1, 0}));
  // The event just before the last is (100, 100); every event between the first and the last has
  // kind 100.
  EXPECT_EQ(events[events.size() - 2], (std::pair<std::int32_t, std::int32_t>{100, 100}));
  for (std::size_t i = 1; i + 1 < events.size(); ++i) EXPECT_EQ(events[i].first, 100);

  // The log tells the steps in order.
  const char* steps[] = {"StrCpyW lpszProgram. \n", "Begin unpack file.\n", "Finish unpack file.\n",
                         "Write uninstall file.\n", "Write uninstall bin.\n"};
  // Each step's log position must be greater than the one before; a missing line gives -1 and
  // fails the check.
  int previous = -1;
  for (const char* step : steps) {
    const int at = log.IndexOf(step);
    EXPECT_GT(at, previous) << step;
    previous = at;
  }
  EXPECT_TRUE(log.HasLine("lpszProgram path :" + dest + " \n"));
  // The temporary folder is gone.
  EXPECT_TRUE(test::TreeContents(home.Path("tmp")).empty());
}

// Links standing at uninstall.exe and uninstall.exe.bin are replaced by the two
// files, never written through.
TEST(InstallPackageTest, UninstallFilesReplaceLinksInsteadOfFollowingThem) {
  test::TempHome home;
  const PackageHeader header =
      test::WritePackage(home.Path("pkg.exe"), {SamplePayload(home), "UNINSTALLER-IMAGE", SampleHeader()});
  test::WriteWholeFile(home.Path("outside/program"), "precious program");
  test::WriteWholeFile(home.Path("outside/settings"), "precious settings");
  const std::string dest = home.Path("dest");
  CreateFolderPath(dest);
  ASSERT_EQ(::symlink(home.Path("outside/program").c_str(), (dest + "/uninstall.exe").c_str()), 0);
  ASSERT_EQ(::symlink(home.Path("outside/settings").c_str(), (dest + "/uninstall.exe.bin").c_str()), 0);
  // An empty callback is accepted; the install then sends no events.
  ASSERT_EQ(InstallPackage(home.Path("pkg.exe").c_str(), {}, dest.c_str(), true, true), S_OK);

  // The link targets still hold their old text, so neither file was written through a link.
  EXPECT_EQ(test::ReadFileBytes(home.Path("outside/program")), "precious program");
  EXPECT_EQ(test::ReadFileBytes(home.Path("outside/settings")), "precious settings");
  const auto tree = test::TreeContents(dest);
  EXPECT_EQ(tree.at("uninstall.exe"), "UNINSTALLER-IMAGE");
  EXPECT_EQ(tree.at("uninstall.exe.bin"),
            std::string(reinterpret_cast<const char*>(header.Bytes()), PackageHeader::kSize));
  // Seven entries: the payload's three files and two folders, plus uninstall.exe and
  // uninstall.exe.bin.
  EXPECT_EQ(tree.size(), 7u);  // a.txt, sub/, sub/b.bin, sub/deeper/, sub/deeper/c.txt and the two: no temporary left
  struct stat info {};
  // lstat is used so that a link left at this path would be seen as a link and not as its target.
  ASSERT_EQ(::lstat((dest + "/uninstall.exe").c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  // The replacement file gets mode 0755, not the mode of whatever was there before.
  EXPECT_EQ(info.st_mode & 0777, 0755u);
}

TEST(InstallPackageTest, ReplacesExistingFilesWithoutAsking) {
  test::TempHome home;
  test::WritePackage(home.Path("pkg.exe"), {SamplePayload(home), "U", SampleHeader()});
  const std::string dest = home.Path("dest");
  // The old a.txt is longer than the new one, so a file that is written over without being
  // truncated would keep a stale tail.
  test::WriteWholeFile(dest + "/a.txt", "old content that is longer");
  test::WriteWholeFile(dest + "/sub/deeper/c.txt", "old");
  test::WriteWholeFile(dest + "/kept.txt", "user file");
  // The last argument is false, so no uninstaller is written; existing payload files are
  // overwritten with no prompt.
  ASSERT_EQ(InstallPackage(home.Path("pkg.exe").c_str(), {}, dest.c_str(), true, false), S_OK);
  EXPECT_EQ(test::ReadFileBytes(dest + "/a.txt"), "alpha\n");
  EXPECT_EQ(test::ReadFileBytes(dest + "/sub/deeper/c.txt"), "gamma");
  // Files the package does not contain are left alone.
  EXPECT_EQ(test::ReadFileBytes(dest + "/kept.txt"), "user file");
  EXPECT_FALSE(platform::PathFileExists(dest + "/uninstall.exe"));  // write-uninstaller off
}

// A name that is a file in the package and a folder in the installation folder
// (or the reverse) fails the install as an extraction error; nothing there is
// deleted, and nothing of the package is moved in.
TEST(InstallPackageTest, InstallingOverAFolderOfTheSameNameKeepsWhatIsThere) {
  // Each row lists the files to create in the destination before the install; folders are made as
  // a side effect of the file paths.
  struct Row {
    const char* name;
    std::vector<std::pair<std::string, std::string>> existing;  // files in the installation folder
  };
  const Row rows[] = {
      {"folder where the package has a file", {{"a.txt/user.doc", "user data"}, {"a.txt/deep/more.doc", "more"}}},
      {"file where the package has a folder", {{"sub", "user file"}}},
      {"nested folder where the package has a file", {{"sub/deeper/c.txt/notes.txt", "notes"}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    test::TempHome home;
    test::WritePackage(home.Path("pkg.exe"), {SamplePayload(home), "U", SampleHeader()});
    const std::string dest = home.Path("dest");
    // Paths such as "a.txt/user.doc" turn a name the package uses for a file into a folder of the
    // same name.
    for (const auto& [path, content] : row.existing) test::WriteWholeFile(dest + "/" + path, content);
    // The whole tree, contents included, is taken so that any deletion or addition is caught.
    const auto before = test::TreeContents(dest);
    test::LogCapture log;
    NotifyRecord record;
    EXPECT_EQ(InstallPackage(home.Path("pkg.exe").c_str(), Recorder(record), dest.c_str(), true, true), E_FAIL);
    EXPECT_EQ(GetInstallErrorName(), "UnzipFileError");
    ASSERT_FALSE(record.Events().empty());
    // Even an extraction failure ends with the (2, 10001) event.
    EXPECT_EQ(record.Events().back(), (std::pair<std::int32_t, std::int32_t>{2, 10001}));
    EXPECT_TRUE(log.HasLine("Failed unpack file.\n"));
    // The failed install must leave the destination exactly as it was before.
    EXPECT_EQ(test::TreeContents(dest), before);
  }
}

TEST(InstallPackageTest, NullFolderInstallsUnderProgramFilesWithTheKeyName) {
  test::TempHome home;
  test::LogCapture log;
  test::WritePackage(home.Path("pkg.exe"), {SamplePayload(home), "U", SampleHeader()});
  // With a null destination the install goes to "opt/<key name>" under the sandbox's system root,
  // here "opt/OrvaneTest".
  ASSERT_EQ(InstallPackage(home.Path("pkg.exe").c_str(), {}, nullptr, true, true), S_OK);
  const std::string expected = home.SysRoot() + "/opt/OrvaneTest";
  EXPECT_EQ(GetInstallPath(), expected);
  EXPECT_EQ(test::ReadFileBytes(expected + "/a.txt"), "alpha\n");
  EXPECT_TRUE(log.HasLine("GetProgramPath lpszProgram. \n"));
}

// The header may be the last 4096 bytes; one byte further is an offset error.
TEST(InstallPackageTest, HeaderOffsetLimit) {
  test::TempHome home;
  const std::string payload = SamplePayload(home);
  for (const int beyond : {0, 1}) {
    test::LogCapture log;
    // lead-in (64) + payload, then the header as the file's last block.
    std::string bytes(64, 'L');
    // The payload starts at offset 64, right after the lead-in.
    bytes += payload;
    // The header goes right after the payload, so it is the file's last block and headerAt + kSize
    // equals the file length.
    const auto headerAt = static_cast<std::int32_t>(bytes.size());
    PackageHeader header = SampleHeader();
    header.SetPayload(64, static_cast<std::int32_t>(payload.size()));
    bytes.append(reinterpret_cast<const char*>(header.Bytes()), PackageHeader::kSize);
    // Bytes 32 to 35 of the lead-in hold the header offset; with beyond = 1 the header would end
    // one byte past the end of the file.
    PackageHeader::WriteInt32(reinterpret_cast<unsigned char*>(bytes.data()) + 32, headerAt + beyond);
    std::ofstream(home.Path("pkg.exe"), std::ios::binary | std::ios::trunc) << bytes;

    PackageHeader read;
    // ReadPackageHeader applies the same offset check as InstallPackage, so both are compared for
    // each case.
    const HRESULT readResult = ReadPackageHeader(home.Path("pkg.exe").c_str(), read);
    NotifyRecord record;
    const HRESULT result = InstallPackage(home.Path("pkg.exe").c_str(), Recorder(record),
                                          home.Path("dest" + std::to_string(beyond)).c_str(), true, true);
    if (beyond == 0) {
      EXPECT_EQ(readResult, S_OK);
      EXPECT_EQ(read.KeyName(), "OrvaneTest");
      EXPECT_EQ(result, S_OK);
    } else {
      EXPECT_EQ(readResult, E_FAIL);
      EXPECT_EQ(result, E_FAIL);
      EXPECT_EQ(GetInstallErrorCode(), kInstallOffsetError);
      EXPECT_EQ(record.Events(), (Events{{0, 0}, {2, 10001}}));
      char line[128];
      // The expected line reports the bad offset and the actual file length; %zu matches the
      // size_t from bytes.size().
      std::snprintf(line, sizeof line, "Offset error 10006  Offset - %d  file length- %zu.\n", headerAt + 1,
                    bytes.size());
      EXPECT_TRUE(log.HasLine(line)) << line;
    }
  }
}

TEST(InstallPackageTest, NegativeHeaderOffsetIsAnOffsetError) {
  test::TempHome home;
  // An all-zero file big enough for a lead-in and one header; only the offset field is set.
  std::string bytes(64 + PackageHeader::kSize, '\0');
  // A negative header offset of -8 is an offset error even though the file is big enough.
  PackageHeader::WriteInt32(reinterpret_cast<unsigned char*>(bytes.data()) + 32, -8);
  std::ofstream(home.Path("pkg.exe"), std::ios::binary) << bytes;
  EXPECT_EQ(InstallPackage(home.Path("pkg.exe").c_str(), {}, home.Path("d").c_str(), true, true), E_FAIL);
  EXPECT_EQ(GetInstallErrorCode(), kInstallOffsetError);
  PackageHeader header;
  EXPECT_EQ(ReadPackageHeader(home.Path("pkg.exe").c_str(), header), E_FAIL);
  // A null path is E_POINTER here as well, the same as for InstallPackage.
  EXPECT_EQ(ReadPackageHeader(nullptr, header), E_POINTER);
}

// A payload ending at the end of the file is read; one byte more is a read error.
TEST(InstallPackageTest, PayloadEndLimit) {
  test::TempHome home;
  const std::string payload = SamplePayload(home);
  for (const int beyond : {0, 1}) {
    PackageHeader header = SampleHeader();
    // An empty uninstaller, so only the payload bounds are tested.
    header.SetUninstaller(0, 0);
    std::string bytes(64, 'L');
    // The header sits right after the 64-byte lead-in.
    PackageHeader::WriteInt32(reinterpret_cast<unsigned char*>(bytes.data()) + 32, 64);
    const auto payloadAt = static_cast<std::int32_t>(64 + PackageHeader::kSize);
    // With beyond = 1 the claimed payload size reaches one byte past the end of the file.
    header.SetPayload(payloadAt, static_cast<std::int32_t>(payload.size()) + beyond);
    bytes.append(reinterpret_cast<const char*>(header.Bytes()), PackageHeader::kSize);
    bytes += payload;  // ends the file
    std::ofstream(home.Path("pkg.exe"), std::ios::binary | std::ios::trunc) << bytes;
    NotifyRecord record;
    const HRESULT result = InstallPackage(home.Path("pkg.exe").c_str(), Recorder(record),
                                          home.Path("dest" + std::to_string(beyond)).c_str(), true, true);
    if (beyond == 0) {
      EXPECT_EQ(result, S_OK);
      EXPECT_EQ(test::ReadFileBytes(home.Path("dest0/a.txt")), "alpha\n");
    } else {
      EXPECT_EQ(result, E_FAIL);
      EXPECT_EQ(GetInstallErrorName(), "ReadFileError");
      EXPECT_EQ(record.Events(), (Events{{0, 0}, {2, 10001}}));
    }
  }
}

// The destination lies under a regular file, so its folders can never be created.
TEST(InstallPackageTest, InstallFolderThatCannotExistIsDirWriteError) {
  test::TempHome home;
  test::WritePackage(home.Path("pkg.exe"), {SamplePayload(home), "U", SampleHeader()});
  test::WriteWholeFile(home.Path("file"), "x");
  NotifyRecord record;
  EXPECT_EQ(InstallPackage(home.Path("pkg.exe").c_str(), Recorder(record), home.Path("file/sub").c_str(), true, true),
            E_FAIL);
  EXPECT_EQ(GetInstallErrorName(), "DirWriteError");
  // This failure sends 10002 as the value of its kind 2 event, not 10001.
  EXPECT_EQ(record.Events(), (Events{{0, 0}, {2, 10002}}));
}

// Offsets and sizes of both blocks are checked against the package before
// anything is allocated, extracted or written: a header that claims more than
// the package holds is a read error, and no uninstall.exe is written (a
// header claiming a 2 GB uninstaller once made a 2 GB uninstall.exe).
TEST(InstallPackageTest, HeaderBlocksOutsideThePackageAreReadErrors) {
  struct Row {
    const char* name;
    std::size_t field;
    // INT32_MIN is never written as is; it selects the computed size from the loop.
    std::int32_t value;  // INT32_MIN: the package length plus one
  };
  const Row rows[] = {
      {"huge uninstaller", PackageHeader::kUninstallerSizeAt, 0x7FFFFFF0},
      {"uninstaller one byte too long", PackageHeader::kUninstallerSizeAt, INT32_MIN},
      {"negative uninstaller size", PackageHeader::kUninstallerSizeAt, -1},
      {"negative uninstaller offset", PackageHeader::kUninstallerOffsetAt, -4096},
      {"uninstaller beyond the end", PackageHeader::kUninstallerOffsetAt, 0x7FFFFFF0},
      {"negative payload size", PackageHeader::kPayloadSizeAt, -1},
      {"negative payload offset", PackageHeader::kPayloadOffsetAt, -5},
      {"payload beyond the end", PackageHeader::kPayloadOffsetAt, 0x7FFFFFF0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    test::TempHome home;
    test::LogCapture log;
    // WritePackage puts the header at offset 64, so each field's offset within the header is added
    // to 64 in the loop below.
    const PackageHeader written = test::WritePackage(home.Path("pkg.exe"), {SamplePayload(home), "U", SampleHeader()});
    std::string bytes = test::ReadFileBytes(home.Path("pkg.exe"));
    std::int32_t value = row.value;
    // Example: for a package of N bytes whose uninstaller starts at U, a size of N - U + 1 ends
    // exactly one byte past the end of the file.
    if (value == INT32_MIN) value = static_cast<std::int32_t>(bytes.size()) - written.UninstallerOffset() + 1;
    PackageHeader::WriteInt32(reinterpret_cast<unsigned char*>(bytes.data()) + 64 + row.field, value);
    std::ofstream(home.Path("pkg.exe"), std::ios::binary | std::ios::trunc) << bytes;

    NotifyRecord record;
    EXPECT_EQ(InstallPackage(home.Path("pkg.exe").c_str(), Recorder(record), home.Path("d").c_str(), true, true),
              E_FAIL);
    EXPECT_EQ(GetInstallErrorName(), "ReadFileError");
    EXPECT_EQ(record.Events(), (Events{{0, 0}, {2, 10001}}));
    // The log names the package's true length, which the line is matched against.
    EXPECT_TRUE(log.Contains("outside the package of " + std::to_string(bytes.size()) + " bytes"));
    // Neither the uninstaller nor any payload file may appear, so the bounds check runs before any
    // extraction or writing.
    EXPECT_FALSE(platform::PathFileExists(home.Path("d/uninstall.exe")));
    EXPECT_FALSE(platform::PathFileExists(home.Path("d/a.txt")));
  }
}

// The uninstaller is copied from the package in pieces: one larger than a
// piece arrives whole and exact.
TEST(InstallPackageTest, LargeUninstallerIsCopiedExactly) {
  test::TempHome home;
  // An odd size, so it is not a multiple of any power-of-two piece size and the copy must handle a
  // partial last piece.
  std::string uninstaller(2 * 1048576 + 12345, '\0');
  // A byte pattern that changes along the data, so pieces copied out of order or at the wrong
  // offset would not compare equal.
  for (std::size_t i = 0; i < uninstaller.size(); ++i) uninstaller[i] = static_cast<char>((i * 7919) >> 5);
  test::WritePackage(home.Path("pkg.exe"), {SamplePayload(home), uninstaller, SampleHeader()});
  ASSERT_EQ(InstallPackage(home.Path("pkg.exe").c_str(), {}, home.Path("d").c_str(), true, true), S_OK);
  // EXPECT_TRUE is used so that a failure does not print two 2 MB strings.
  EXPECT_TRUE(test::ReadFileBytes(home.Path("d/uninstall.exe")) == uninstaller);
}

TEST(InstallPackageTest, DamagedPayloadFailsAsUnzipError) {
  test::TempHome home;
  test::LogCapture log;
  std::string payload = SamplePayload(home);
  // Cutting the archive in half leaves a header that still reads but data that cannot be unpacked.
  payload.resize(payload.size() / 2);  // cut in the middle
  test::WritePackage(home.Path("pkg.exe"), {payload, "U", SampleHeader()});
  NotifyRecord record;
  EXPECT_EQ(InstallPackage(home.Path("pkg.exe").c_str(), Recorder(record), home.Path("d").c_str(), true, true), E_FAIL);
  EXPECT_EQ(GetInstallErrorName(), "UnzipFileError");
  const Events events = record.Events();
  EXPECT_EQ(events.back(), (std::pair<std::int32_t, std::int32_t>{2, 10001}));
  // Among the events there must be one of kind 101 with value 262.
  EXPECT_NE(std::find(events.begin(), events.end(), std::pair<std::int32_t, std::int32_t>{101, 262}), events.end());
  EXPECT_TRUE(log.HasLine("Failed unpack file.\n"));
  // No uninstaller is written once unpacking has failed.
  EXPECT_FALSE(platform::PathFileExists(home.Path("d/uninstall.exe")));
}

// The payload is read in place from the package: no temporary folder is needed.
TEST(InstallPackageTest, UnwritableTempFolderDoesNotMatter) {
  test::TempHome home;
  test::WritePackage(home.Path("pkg.exe"), {SamplePayload(home), "U", SampleHeader()});
  // TMPDIR names a folder that does not exist; the install must still succeed.
  home.SetEnv("TMPDIR", home.Path("no/such/folder"));
  EXPECT_EQ(InstallPackage(home.Path("pkg.exe").c_str(), {}, home.Path("d").c_str(), true, true), S_OK);
  EXPECT_EQ(test::ReadFileBytes(home.Path("d/sub/deeper/c.txt")), "gamma");
}

TEST(InstallPackageTest, HeaderFieldsAtTheirOffsets) {
  PackageHeader header;
  // A fresh header starts with the 8-byte kMarker and is zero everywhere after it.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(header.Bytes()), 8), std::string(PackageHeader::kMarker, 8));
  for (std::size_t i = 8; i < PackageHeader::kSize; ++i) ASSERT_EQ(header.Bytes()[i], 0) << i;
  header.SetKeyName("K");
  header.SetDisplayName("D");
  header.SetVersion("V");
  header.SetFullName("F");
  header.SetDateText("2024-05-06");
  header.SetWebAddress("W");
  header.SetPublisher("P");
  // The remaining checks pin each field's byte offset: uninstaller offset and size at 8 and 12,
  // payload offset and size at 16 and 20, little-endian, and the texts from 105 onward.
  header.SetX64Flag(1);
  header.SetPayload(0x01020304, 5);
  header.SetUninstaller(7, 8);
  const unsigned char* b = header.Bytes();
  EXPECT_EQ(b[105], 'K');
  EXPECT_EQ(b[169], 'D');
  EXPECT_EQ(b[233], 'V');
  EXPECT_EQ(b[265], 'F');
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 281)), "2024-05-06");
  EXPECT_EQ(b[297], 'W');
  EXPECT_EQ(b[425], 'P');
  EXPECT_EQ(b[492], 1);
  EXPECT_EQ(b[16], 0x04);
  // 0x01020304 is stored little-endian, so byte 16 is 0x04 and byte 19 is 0x01.
  EXPECT_EQ(b[19], 0x01);
  EXPECT_EQ(b[20], 5);
  EXPECT_EQ(b[8], 7);
  EXPECT_EQ(b[12], 8);
  // A text filling its field is cut so that its terminating zero fits.
  header.SetFullName(std::string(40, 'x'));
  // The full name field runs from 265 to 281, 16 bytes, so 40 characters are cut to 15 plus the
  // terminating zero.
  EXPECT_EQ(header.FullName(), std::string(15, 'x'));
  // The date field just after it still starts with '2', so the cut text did not spill into it.
  EXPECT_EQ(b[281], '2');
}

}  // namespace
}  // namespace orvane
