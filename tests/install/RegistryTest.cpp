/*
 * Tests the file-backed registry that the installer writes uninstall entries to. It covers the
 * .reg text format on its own (FormatRegFile and ParseRegFile), CMyRegKey's open, read, write,
 * enumerate and delete calls against the machine store, the store's handling of damaged files,
 * interrupted writers and parallel writers, and the uninstall-entry helpers built on top. Every
 * test runs inside a TempHome, so each starts from an empty store under its own system root.
 * Stored contents are checked through RegStore::ForRoot(...).Load() and FindRegKey, independently
 * of CMyRegKey.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <ctime>
#include <set>
#include <thread>

#include "core/FolderHelpers.h"
#include "install/CMyRegKey.h"
#include "install/PackageInstaller.h"
#include "install/RegFileFormat.h"
#include "install/RegStore.h"
#include "install/UninstallEntry.h"
#include "platform/ChildProcess.h"
#include "platform/KnownFolders.h"
#include "platform/PathUtil.h"
#include "platform/ProgramPath.h"
#include "tests/install/InstallTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempHome.h"

namespace orvane {
namespace {

// A key used by several tests; the backslashes are part of the key path, not escapes into the file
// system.
constexpr const char* kKey = "SOFTWARE\\Lumtar\\Test";

// Lists a key's value names in their stored order by loading the whole machine store; it returns
// an empty list when FindRegKey reports the key missing with a negative index.
std::vector<std::string> ValueNames(const std::string& keyPath) {
  const auto keys = RegStore::ForRoot(RegRoot::LocalMachine).Load();
  const int at = FindRegKey(keys, keyPath);
  std::vector<std::string> names;
  if (at < 0) return names;
  for (const auto& value : keys[static_cast<std::size_t>(at)].values) names.push_back(value.name);
  return names;
}

TEST(RegistryStoreTest, FileFormatRoundTrip) {
  std::vector<RegKeyRecord> keys = {
      {"SOFTWARE\\A", {{"Text", kRegSz, {'a', '"', '\\', 'b', 0}}, {"", kRegSz, {'d', 0}}}},
      {"SOFTWARE\\A\\B",
       {{"Number", kRegDword, {0x2a, 0, 0, 0}}, {"Line", kRegSz, {'x', '\n', 'y', 0}}, {"Bin", kRegBinary, {1, 0xff}},
        {"Multi", kRegMultiSz, {'a', 0, 'b', 0, 0}}}},
  };
  const std::string text = FormatRegFile("HKEY_LOCAL_MACHINE", keys);
  // The default value is written as @, and the quote and backslash inside the text are each
  // written with a preceding backslash.
  EXPECT_NE(text.find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\A]\n\"Text\"=\"a\\\"\\\\b\"\n@=\"d\"\n"), std::string::npos) << text;
  // DWORDs are written as eight hex digits; 0x2a becomes 0000002a.
  EXPECT_NE(text.find("\"Number\"=dword:0000002a\n"), std::string::npos);
  EXPECT_NE(text.find("\"Bin\"=hex:01,ff\n"), std::string::npos);
  // Multi-strings are written as hex(7) bytes, zero terminators included.
  EXPECT_NE(text.find("\"Multi\"=hex(7):61,00,62,00,00\n"), std::string::npos);
  std::vector<RegKeyRecord> read;
  std::string error;
  // Parsing the formatted text must give back every key and value with the same name, type and
  // bytes, in the same order.
  ASSERT_TRUE(ParseRegFile(text, "HKEY_LOCAL_MACHINE", read, error)) << error;
  ASSERT_EQ(read.size(), 2u);
  for (std::size_t k = 0; k < keys.size(); ++k) {
    EXPECT_EQ(read[k].path, keys[k].path);
    ASSERT_EQ(read[k].values.size(), keys[k].values.size());
    for (std::size_t v = 0; v < keys[k].values.size(); ++v) {
      EXPECT_EQ(read[k].values[v].name, keys[k].values[v].name);
      EXPECT_EQ(read[k].values[v].type, keys[k].values[v].type);
      EXPECT_EQ(read[k].values[v].data, keys[k].values[v].data);
    }
  }
}

TEST(RegistryStoreTest, DamagedTextsAreRejected) {
  // Rejected in turn: no header line, a value before any key, a key under a different root, a
  // dword of two digits, an unterminated string, a bad hex byte and an unclosed key bracket.
  const char* texts[] = {
      "garbage\n",
      "Windows Registry Editor Version 5.00\n\n\"Value\"=\"outside a key\"\n",
      "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\X]\n",
      "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\X]\n\"V\"=dword:12\n",
      "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\X]\n\"V\"=\"unterminated\n",
      "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\X]\n\"V\"=hex:1,zz\n",
      "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\X\n",
  };
  for (const char* text : texts) {
    std::vector<RegKeyRecord> keys;
    std::string error;
    EXPECT_FALSE(ParseRegFile(text, "HKEY_LOCAL_MACHINE", keys, error)) << text;
    // Every rejection also fills in an error message.
    EXPECT_FALSE(error.empty());
  }
}

TEST(RegistryKeyTest, NamesMatchWithoutCase) {
  test::TempHome home;
  CMyRegKey key;
  ASSERT_EQ(key.Create(RegRoot::LocalMachine, "SOFTWARE\\Lumtar\\Case"), kRegSuccess);
  ASSERT_EQ(key.WriteString("DisplayName", "first"), kRegSuccess);
  // Writing a name that differs only in case replaces the same value.
  ASSERT_EQ(key.WriteString("DISPLAYNAME", "second"), kRegSuccess);  // same value
  key.Close();
  CMyRegKey other;
  ASSERT_EQ(other.Open(RegRoot::LocalMachine, "software\\LUMTAR\\case", kKeyRead), kRegSuccess);
  std::string text;
  EXPECT_EQ(other.ReadString("displayname", text), kRegSuccess);
  // The later text wins, but the stored name keeps its first spelling, as the next check shows.
  EXPECT_EQ(text, "second");
  EXPECT_EQ(ValueNames("SOFTWARE\\Lumtar\\Case"), std::vector<std::string>{"DisplayName"});
  // The store file has the .reg form.
  const std::string file = test::ReadFileBytes(platform::MachineStoreFile());
  // The store file starts with the .reg header line that ParseRegFile expects.
  EXPECT_EQ(file.rfind("Windows Registry Editor Version 5.00\n", 0), 0u);
  EXPECT_NE(file.find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Lumtar\\Case]\n\"DisplayName\"=\"second\"\n"), std::string::npos);
  // The store file lies under the sandbox's system root, so tests never touch the real machine
  // store.
  EXPECT_EQ(platform::MachineStoreFile(), home.SysRoot() + "/var/lib/lumtar-setup/machine.reg");
}

TEST(RegistryKeyTest, OpenOfAMissingKeyFailsAndClosedKeysRefuse) {
  test::TempHome home;
  CMyRegKey key;
  EXPECT_EQ(key.Open(RegRoot::LocalMachine, "SOFTWARE\\None", kKeyRead), kRegFileNotFound);
  // A failed Open leaves the key closed but still remembers the sub-key path it was asked for.
  EXPECT_FALSE(key.IsOpen());
  EXPECT_EQ(key.SubKey(), "SOFTWARE\\None");
  std::string text = "keep";
  EXPECT_EQ(key.ReadString("x", text), kRegInvalidHandle);
  EXPECT_EQ(key.WriteString("x", "y"), kRegInvalidHandle);
  // Calls on a closed key return kRegInvalidHandle and leave their output untouched.
  EXPECT_EQ(text, "keep");
  // A key opened for reading cannot be written.
  ASSERT_EQ(key.Create(RegRoot::LocalMachine, kKey), kRegSuccess);
  key.Close();
  ASSERT_EQ(key.Open(RegRoot::LocalMachine, kKey, kKeyRead), kRegSuccess);
  // A key opened with kKeyRead refuses writes with kRegAccessDenied.
  EXPECT_EQ(key.WriteDword("n", 1), kRegAccessDenied);
}

// ReadString takes at most 199 characters; longer texts fail and leave the text empty.
TEST(RegistryKeyTest, ReadStringLimit) {
  test::TempHome home;
  CMyRegKey key;
  ASSERT_EQ(key.Create(RegRoot::LocalMachine, kKey), kRegSuccess);
  key.WriteString("fits", std::string(199, 'a'));
  key.WriteString("long", std::string(200, 'b'));
  std::string text;
  EXPECT_EQ(key.ReadString("fits", text), kRegSuccess);
  EXPECT_EQ(text, std::string(199, 'a'));
  std::string empty;
  // 200 characters is one too many; the call reports kRegMoreData and empties the output text.
  EXPECT_EQ(key.ReadString("long", empty), kRegMoreData);
  EXPECT_TRUE(empty.empty());
  EXPECT_EQ(key.ReadString("missing", empty), kRegFileNotFound);
  // Any type is read as text: a DWORD 0x41 reads as "A".
  key.WriteDword("number", 0x41);
  EXPECT_EQ(key.ReadString("number", text), kRegSuccess);
  // The DWORD is stored as bytes 41 00 00 00, so reading it as text stops at the first zero and
  // gives "A".
  EXPECT_EQ(text, "A");
}

TEST(RegistryKeyTest, StrictTypes) {
  test::TempHome home;
  CMyRegKey key;
  ASSERT_EQ(key.Create(RegRoot::LocalMachine, kKey), kRegSuccess);
  key.WriteString("text", "12");
  key.WriteDword("number", 7);
  key.WriteValue("short", kRegBinary, std::string("\x05\x01", 2));
  key.WriteValue("expand", kRegExpandSz, std::string("%HOME%\0", 7));
  key.WriteValue("multi", kRegMultiSz, std::string("a\0b\0\0", 5));

  std::uint32_t number = 99;
  // ReadDwordStrict accepts only DWORD values; any other type gives -1 and leaves `number`
  // unchanged.
  EXPECT_EQ(key.ReadDwordStrict("text", number), -1);
  EXPECT_EQ(key.ReadDwordStrict("short", number), -1);
  EXPECT_EQ(number, 99u);
  EXPECT_EQ(key.ReadDwordStrict("number", number), kRegSuccess);
  EXPECT_EQ(number, 7u);
  // ReadDword has no type check: the bytes it has are taken.
  number = 0xAAAAAAAA;
  EXPECT_EQ(key.ReadDword("short", number), kRegSuccess);
  // Only the two stored bytes 05 01 are copied into the low bytes, so 0xAAAAAAAA becomes
  // 0xAAAA0105.
  EXPECT_EQ(number, 0xAAAA0105u);
  EXPECT_EQ(key.ReadDword("missing", number), kRegFileNotFound);
  EXPECT_EQ(key.ReadDword("text", number), kRegSuccess);  // "12\0" is three bytes

  char buffer[16];
  std::uint32_t size = sizeof buffer;
  // ReadText refuses DWORD values with -1 but accepts plain, expandable and multi-string texts.
  EXPECT_EQ(key.ReadText("number", buffer, size), -1);
  for (const char* name : {"text", "expand", "multi"}) {
    size = sizeof buffer;
    EXPECT_EQ(key.ReadText(name, buffer, size), kRegSuccess) << name;
  }
  // After the loop `size` holds the byte count of the last value read, the multi-string
  // "a\0b\0\0", which is 5 bytes.
  EXPECT_EQ(size, 5u);
  size = 2;
  EXPECT_EQ(key.ReadText("expand", buffer, size), kRegMoreData);
  // When the buffer is too small the call reports kRegMoreData and sets `size` to the bytes
  // needed, here 7.
  EXPECT_EQ(size, 7u);
}

TEST(RegistryKeyTest, EnumQueryAndDelete) {
  test::TempHome home;
  // "Beta\\Inner" creates Beta as well, so the test key has three direct sub-keys.
  for (const char* sub : {"Zeta", "alpha", "Beta\\Inner"}) {
    CMyRegKey key;
    ASSERT_EQ(key.Create(RegRoot::LocalMachine, std::string(kKey) + "\\" + sub), kRegSuccess);
  }
  CMyRegKey key;
  ASSERT_EQ(key.Open(RegRoot::LocalMachine, kKey, kKeyAllAccess), kRegSuccess);
  key.WriteString("name", "value");
  std::vector<std::string> names;
  std::string name;
  for (std::uint32_t i = 0; key.EnumKey(i, name) == kRegSuccess; ++i) names.push_back(name);
  // Only direct sub-keys are listed, ordered without regard to case.
  EXPECT_EQ(names, (std::vector<std::string>{"alpha", "Beta", "Zeta"}));
  RegKeyInfo info;
  ASSERT_EQ(key.QueryInfo(info), kRegSuccess);
  EXPECT_EQ(info.subKeys, 3u);
  // Maximum lengths: the longest sub-key name is "alpha" (5), the only value name is "name" (4),
  // and its data "value" plus a zero is 6 bytes.
  EXPECT_EQ(info.maxSubKeyLength, 5u);
  EXPECT_EQ(info.values, 1u);
  EXPECT_EQ(info.maxValueNameLength, 4u);
  EXPECT_EQ(info.maxValueDataLength, 6u);
  // A key that still has a sub-key cannot be deleted.
  EXPECT_EQ(key.DeleteSubKey("Beta"), kRegAccessDenied);  // has a sub-key
  EXPECT_EQ(key.DeleteSubKey("Beta\\Inner"), kRegSuccess);
  // Deletion matches names without regard to case; a second delete finds nothing.
  EXPECT_EQ(key.DeleteSubKey("beta"), kRegSuccess);
  EXPECT_EQ(key.DeleteSubKey("beta"), kRegFileNotFound);
  // Two sub-keys remain, so index 2 is past the end.
  EXPECT_EQ(key.EnumKey(2, name), kRegNoMoreItems);
}

TEST(RegistryKeyTest, NamesWithLineBreaksAreRefused) {
  test::TempHome home;
  CMyRegKey key;
  // Line breaks are refused in key names and value names, though a value's data may hold them.
  EXPECT_EQ(key.Create(RegRoot::LocalMachine, "SOFTWARE\\bad\nkey"), kRegInvalidParameter);
  ASSERT_EQ(key.Create(RegRoot::LocalMachine, kKey), kRegSuccess);
  EXPECT_EQ(key.WriteString("bad\nname", "x"), kRegInvalidParameter);
  EXPECT_EQ(key.WriteString("ok", "multi\nline"), kRegSuccess);
  std::string text;
  EXPECT_EQ(key.ReadString("ok", text), kRegSuccess);
  EXPECT_EQ(text, "multi\nline");
}

// A damaged store reads as empty with a log line, and is kept aside before the next write.
TEST(RegistryStoreTest, DamagedStoreIsReadEmptyAndKeptAside) {
  test::TempHome home;
  const std::string file = platform::MachineStoreFile();
  test::WriteWholeFile(file, "this is not a registry file\n\"x\"=\"y\"\n");
  test::LogCapture log;
  std::string location = "unchanged";
  CMyRegKey key;
  // A store that cannot be parsed reads as empty, so the key is reported missing.
  EXPECT_EQ(key.Open(RegRoot::LocalMachine, kKey, kKeyRead), kRegFileNotFound);
  bool logged = false;
  for (const auto& line : log.Lines()) logged = logged || line.find("is damaged") != std::string::npos;
  EXPECT_TRUE(logged);
  // Opening a key never rewrites a damaged file.
  EXPECT_EQ(test::ReadFileBytes(file), "this is not a registry file\n\"x\"=\"y\"\n");  // reads change nothing

  // The write moves the damaged text aside to a "machine.reg.damaged-" file before writing a fresh
  // store; a return of 1 means success.
  EXPECT_EQ(WriteUninstallString("Orvane", "Version", "1.0"), 1);
  std::string aside;
  for (const auto& [path, content] : test::TreeContents(platform::PathRemoveFileSpec(file))) {
    if (path.find("machine.reg.damaged-") == 0) aside = content;
  }
  EXPECT_EQ(aside, "this is not a registry file\n\"x\"=\"y\"\n");
  ASSERT_EQ(key.Open(RegRoot::LocalMachine, UninstallKeyPath("Orvane"), kKeyRead), kRegSuccess);
  EXPECT_EQ(key.ReadString("Version", location), kRegSuccess);
  EXPECT_EQ(location, "1.0");
}

// The damaged texts kept aside beside `file`, in no particular order.
std::multiset<std::string> DamagedCopies(const std::string& file) {
  std::multiset<std::string> copies;
  const std::string prefix = platform::PathFileName(file) + ".damaged-";
  for (const auto& [path, content] : test::TreeContents(platform::PathRemoveFileSpec(file))) {
    if (path.rfind(prefix, 0) == 0) copies.insert(content);
  }
  return copies;
}

// Two damaged stores met by one process within one second are both kept: the
// second is never moved over the first.
TEST(RegistryStoreTest, DamagedStoresWithinOneSecondAreAllKept) {
  test::TempHome home;
  const std::string file = platform::MachineStoreFile();
  // Each damaged text is followed at once by a write, so both are met within about one second.
  test::WriteWholeFile(file, "first damage\n");
  EXPECT_EQ(WriteUninstallString("Orvane", "Version", "1.0"), 1);
  test::WriteWholeFile(file, "second damage\n");
  EXPECT_EQ(WriteUninstallString("Orvane", "Version", "2.0"), 1);
  // Both damaged texts are kept, each in its own file.
  EXPECT_EQ(DamagedCopies(file), (std::multiset<std::string>{"first damage\n", "second damage\n"}));
  std::string version;
  CMyRegKey key;
  ASSERT_EQ(key.Open(RegRoot::LocalMachine, UninstallKeyPath("Orvane"), kKeyRead), kRegSuccess);
  EXPECT_EQ(key.ReadString("Version", version), kRegSuccess);
  EXPECT_EQ(version, "2.0");
}

// A damaged store that cannot be kept aside (every name it could take is in
// use) is not overwritten: the write fails and the damaged text stays.
TEST(RegistryStoreTest, DamagedStoreThatCannotBeKeptAsideIsNotWritten) {
  test::TempHome home;
  const std::string file = platform::MachineStoreFile();
  test::WriteWholeFile(file, "damaged\n");
  // Every aside name this process could pick is taken, for each second from one before now to five
  // after, both without a suffix and with suffixes -1 to -99.
  const long long now = static_cast<long long>(std::time(nullptr));
  for (long long second = now - 1; second <= now + 5; ++second) {
    const std::string base = file + ".damaged-" + std::to_string(second) + "-" + std::to_string(::getpid());
    test::WriteWholeFile(base, "taken");
    for (int attempt = 1; attempt < 100; ++attempt) test::WriteWholeFile(base + "-" + std::to_string(attempt), "taken");
  }
  test::LogCapture log;
  // A damaged store that cannot be moved aside is not replaced, so the write fails and returns 0.
  EXPECT_EQ(WriteUninstallString("Orvane", "Version", "1.0"), 0);  // the key cannot be made
  CMyRegKey key;
  // Creating the key directly fails the same way, with kRegWriteFault.
  ASSERT_EQ(key.Create(RegRoot::LocalMachine, UninstallKeyPath("Orvane")), kRegWriteFault);
  EXPECT_EQ(test::ReadFileBytes(file), "damaged\n");
  // Each of the two failed writes logs the problem once.
  EXPECT_EQ(log.Count("cannot be kept aside"), 2);
  // None of the aside files holds the damaged text, since each was already taken.
  EXPECT_EQ(DamagedCopies(file).count("damaged\n"), 0u);
}

// Run only as children of the tests below, in the store of the parent's TempHome.
TEST(RegistryStoreChild, DISABLED_WriterDiesMidWrite) {
  // The write hook ends this process with status 9 partway through the store write.
  RegStore::SetWriteHook([](int) { ::_exit(9); });
  // A 5000-character value makes the write long enough to be cut partway.
  WriteUninstallString("Orvane", "Version", std::string(5000, 'z'));
  ::_exit(0);
}

TEST(RegistryStoreChild, DISABLED_ParallelWriter) {
  // Adds 20 DWORD values, p_0 to p_19, to the same entry the parent's threads write to.
  for (int i = 0; i < 20; ++i) WriteUninstallDword("Orvane", "p_" + std::to_string(i), 1);
}

// Starts this test program as another process running one of the child tests above.
bool StartChildTest(platform::ChildProcess& child, const std::string& name) {
  platform::ChildOptions options;
  options.captureOutput = true;  // the child's test report stays out of ours
  return child.Start({platform::OwnExecutablePath(), "--gtest_also_run_disabled_tests",
                      "--gtest_filter=RegistryStoreChild.DISABLED_" + name},
                     options);
}

// Reads the child's captured output and discards it, then waits and returns the child's exit
// status.
int FinishChildTest(platform::ChildProcess& child) {
  child.ReadOutput([](const char*, std::size_t) {});
  return child.Wait();
}

// A writer killed half way through its temporary file leaves the store as it was.
TEST(RegistryStoreTest, WriterKilledMidWriteLosesNothing) {
  test::TempHome home;
  EXPECT_EQ(WriteUninstallString("Orvane", "Version", "1.0"), 1);
  EXPECT_EQ(WriteUninstallString("Orvane", "Publisher", "Lumtar"), 1);
  const std::string before = test::ReadFileBytes(platform::MachineStoreFile());

  platform::ChildProcess child;
  ASSERT_TRUE(StartChildTest(child, "WriterDiesMidWrite"));
  // A status of 9 shows that the hook did fire during the write.
  EXPECT_EQ(FinishChildTest(child), 9);  // it did die in the middle
  // The store file is byte-for-byte what it was before the child started.
  EXPECT_EQ(test::ReadFileBytes(platform::MachineStoreFile()), before);
  std::string text;
  CMyRegKey key;
  ASSERT_EQ(key.Open(RegRoot::LocalMachine, UninstallKeyPath("Orvane"), kKeyRead), kRegSuccess);
  EXPECT_EQ(key.ReadString("Version", text), kRegSuccess);
  EXPECT_EQ(text, "1.0");
  // And the next writer works.
  EXPECT_EQ(WriteUninstallString("Orvane", "Version", "2.0"), 1);
  EXPECT_EQ(key.ReadString("Version", text), kRegSuccess);
  EXPECT_EQ(text, "2.0");
}

// Writers in parallel, in this process and another, never lose each other's
// values (the lock serialises them).
TEST(RegistryStoreTest, ParallelWritersLoseNothing) {
  test::TempHome home;
  auto writer = [](int id) {
    for (int i = 0; i < 20; ++i) {
      WriteUninstallDword("Orvane", "w" + std::to_string(id) + "_" + std::to_string(i), static_cast<std::uint32_t>(i));
    }
  };
  platform::ChildProcess child;
  ASSERT_TRUE(StartChildTest(child, "ParallelWriter"));
  // Two threads here plus the child process all write to the same entry at once.
  std::thread a(writer, 1), b(writer, 2);
  a.join();
  b.join();
  EXPECT_EQ(FinishChildTest(child), 0);
  // 20 values from the child and 20 from each thread, all with distinct names, make 60.
  EXPECT_EQ(ValueNames(UninstallKeyPath("Orvane")).size(), 60u);
}

// A store that cannot be read (here a folder in its place) fails the calls; nothing crashes.
TEST(RegistryStoreTest, UnreadableStoreFailsCleanly) {
  test::TempHome home;
  // A folder stands at the store file's path.
  CreateFolderPath(platform::MachineStoreFile());
  EXPECT_EQ(WriteUninstallString("Orvane", "Version", "1"), 0);
  std::uint32_t flags = 5;
  // Reads return 0 and leave their output as it was.
  EXPECT_EQ(ReadUninstallDword("Orvane", kSetupFlagValue, flags), 0);
  EXPECT_EQ(flags, 5u);
  std::string location;
  EXPECT_FALSE(ReadInstallLocation("Orvane", location));
  // Deleting still reports success.
  EXPECT_EQ(DeleteUninstallItem("Orvane"), 1);
  // The folder is left in place; nothing deletes it.
  EXPECT_TRUE(platform::PathIsFolder(platform::MachineStoreFile()));
}

TEST(RegistryUninstallTest, WritesTheEntryInOrder) {
  test::TempHome home;
  test::LogCapture log;
  PackageHeader header;
  header.SetKeyName("Orvane");
  header.SetDisplayName("Orvane (x64)");
  header.SetVersion("1.0.0.3");
  header.SetDateText("2024-03-15");
  header.SetWebAddress("https://www.lumtar.com/");
  header.SetPublisher("Lumtar Software Ltd.");
  header.SetX64Flag(1);
  const std::string folder = home.SysRoot() + "/opt/Lumtar/Orvane";
  SetInstallPath(folder);
  // 0xFFFFFFFF is the setup flag; false means this is not a silent run, so cfg_flag is written as
  // well.
  WriteUninstallEntry(header, 0xFFFFFFFFu, false);

  const std::string keyPath = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Orvane";
  const std::string uninstaller = "\"" + folder + "/uninstall.exe\"";
  // Values are stored in the order they are written, so the expected list is checked position by
  // position.
  const std::vector<std::tuple<std::string, std::uint32_t, std::string>> expected = {
      {"DisplayIcon", kRegSz, folder + "/Lumtar Orvane.exe"},
      {"Version", kRegSz, "1.0.0.3"},
      {"DisplayVersion", kRegSz, "1.0.0.3"},
      {"DisplayName", kRegSz, "Orvane (x64) (2024-03-15)"},
      {"EstimatedSize", kRegDword, "227016"},
      {"HelpLink", kRegSz, "https://www.lumtar.com/"},
      {"InstallDate", kRegSz, "20240315"},
      {"InstallLocation", kRegSz, folder},
      {"NoModify", kRegDword, "1"},
      {"NoRepair", kRegDword, "1"},
      {"Publisher", kRegSz, "Lumtar Software Ltd."},
      {"QuietUninstallString", kRegSz, uninstaller + " /SILENT"},
      {"sEstimatedSize2", kRegDword, "229986"},
      {"UninstallString", kRegSz, uninstaller},
      {"URLInfoAbout", kRegSz, "https://www.lumtar.com/"},
      {"URLUpdateInfo", kRegSz, "https://www.lumtar.com/"},
      {"cfg_flag", kRegDword, "4294967295"},
  };
  const auto keys = RegStore::ForRoot(RegRoot::LocalMachine).Load();
  const int at = FindRegKey(keys, keyPath);
  ASSERT_GE(at, 0);
  const auto& values = keys[static_cast<std::size_t>(at)].values;
  ASSERT_EQ(values.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto& [name, type, text] = expected[i];
    EXPECT_EQ(values[i].name, name) << i;
    EXPECT_EQ(values[i].type, type) << name;
    if (type == kRegSz) {
      EXPECT_EQ(std::string(values[i].data.begin(), values[i].data.end()), text + '\0') << name;
    } else {
      ASSERT_EQ(values[i].data.size(), 4u);
      // DWORD data is four bytes, little-endian.
      const std::uint32_t number = values[i].data[0] | (values[i].data[1] << 8) | (values[i].data[2] << 16) |
                                   (static_cast<std::uint32_t>(values[i].data[3]) << 24);
      EXPECT_EQ(std::to_string(number), text) << name;
    }
  }
  // The flag is logged as a signed number, so 0xFFFFFFFF appears as -1.
  EXPECT_TRUE(log.HasLine("Write Setup Cfg Flag : -1, root(Orvane), key(cfg_flag).\n"));
}

TEST(RegistryUninstallTest, SilentRunWritesNoSetupFlag) {
  test::TempHome home;
  PackageHeader header;
  header.SetKeyName("Orvane");
  SetInstallPath("/opt/x");
  // true marks a silent run: the same entry is written without the setup flag value.
  WriteUninstallEntry(header, 5, true);
  const auto names = ValueNames(UninstallKeyPath("Orvane"));
  // One value fewer than the 17 written in the non-silent case.
  EXPECT_EQ(names.size(), 16u);
  EXPECT_EQ(std::count(names.begin(), names.end(), "cfg_flag"), 0);
}

// Reading on a clean machine gives nothing and creates nothing: no key, no store file.
TEST(RegistryUninstallTest, ReadsOnACleanStoreCreateNothing) {
  test::TempHome home;
  std::string location;
  EXPECT_FALSE(ReadInstallLocation("Orvane", location));
  EXPECT_TRUE(location.empty());
  std::uint32_t flags = 0xFFFFFFFFu;
  EXPECT_EQ(ReadUninstallDword("Orvane", kSetupFlagValue, flags), 0);
  EXPECT_EQ(flags, 0xFFFFFFFFu);
  // Failed reads do not create the store file.
  EXPECT_FALSE(platform::PathFileExists(platform::MachineStoreFile()));
  WriteUninstallString("Other", "Version", "9");
  EXPECT_FALSE(ReadInstallLocation("Orvane", location));
  // Writing another entry does not create this one.
  EXPECT_LT(FindRegKey(RegStore::ForRoot(RegRoot::LocalMachine).Load(), UninstallKeyPath("Orvane")), 0);

  EXPECT_EQ(WriteUninstallString("Orvane", "InstallLocation", "/opt/Lumtar/Orvane"), 1);
  EXPECT_EQ(WriteUninstallDword("Orvane", kSetupFlagValue, 3), 1);
  EXPECT_TRUE(ReadInstallLocation("Orvane", location));
  EXPECT_EQ(location, "/opt/Lumtar/Orvane");
  EXPECT_EQ(ReadUninstallDword("Orvane", kSetupFlagValue, flags), 1);
  EXPECT_EQ(flags, 3u);
}

// A store that cannot be written (a link in its place, a folder in its place)
// makes the entry's writes fail, each logged, and the probe says so up front.
TEST(RegistryUninstallTest, StoreWriteFailuresAreReported) {
  const struct {
    const char* name;
    bool link;
  } rows[] = {{"store is a symbolic link", true}, {"store is a folder", false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    test::TempHome home;
    test::LogCapture log;
    const std::string store = platform::MachineStoreFile();
    // Rows with a link make the store file point at another file; the other rows put a folder
    // there.
    if (row.link) {
      CreateParentFolders(store);
      test::WriteWholeFile(home.Path("elsewhere.reg"), "");
      ASSERT_EQ(::symlink(home.Path("elsewhere.reg").c_str(), store.c_str()), 0);
    } else {
      CreateFolderPath(store);
    }
    // ProbeUninstallStore reports the problem before any entry is written.
    EXPECT_NE(ProbeUninstallStore(), kRegSuccess);
    PackageHeader header;
    header.SetKeyName("Orvane");
    SetInstallPath(home.SysRoot() + "/opt/Lumtar/Orvane");
    // Writing the entry fails; the log names its first value, DisplayIcon.
    EXPECT_FALSE(WriteUninstallEntry(header, 1, false));
    EXPECT_TRUE(log.Contains("Registry write failed : key(Orvane), value(DisplayIcon)"));
    // The link's target stays empty, so nothing was written through the link.
    EXPECT_EQ(test::ReadFileBytes(home.Path("elsewhere.reg")), "");
  }
  test::TempHome home;
  // With a plain, fresh store the probe succeeds.
  EXPECT_EQ(ProbeUninstallStore(), kRegSuccess);
}

TEST(RegistryUninstallTest, DeleteOfAnAbsentEntrySucceedsSilently) {
  test::TempHome home;
  WriteUninstallString("Other", "Version", "9");
  const std::string before = test::ReadFileBytes(platform::MachineStoreFile());
  // Deleting an entry that is not there succeeds and leaves the store file byte-for-byte
  // unchanged.
  EXPECT_EQ(DeleteUninstallItem("Orvane"), 1);
  EXPECT_EQ(DeleteUninstallItem(""), 1);  // never the whole branch
  EXPECT_EQ(test::ReadFileBytes(platform::MachineStoreFile()), before);
  WriteUninstallString("Orvane", "Version", "1");
  // Deletion matches the entry's name without regard to case.
  EXPECT_EQ(DeleteUninstallItem("orvane"), 1);
  const auto keys = RegStore::ForRoot(RegRoot::LocalMachine).Load();
  EXPECT_LT(FindRegKey(keys, UninstallKeyPath("Orvane")), 0);
  // Only the named entry is removed; its neighbour stays.
  EXPECT_GE(FindRegKey(keys, UninstallKeyPath("Other")), 0);
}

}  // namespace
}  // namespace orvane
