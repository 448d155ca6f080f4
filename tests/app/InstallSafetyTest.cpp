// What keeps the person's files safe around an install and an uninstall: the
// install record and the removal it drives, the staged update, the folders
// nobody may install into, the key name check, and the sweep of what a killed
// run of ours left behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>

#include "flow/InstallChecks.h"
#include "flow/InstallRecord.h"
#include "flow/StagedUpdate.h"
#include "install/Shortcuts.h"
#include "platform/KnownFolders.h"
#include "platform/PathUtil.h"
#include "platform/TempFolder.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempHome.h"

namespace orvane {
namespace {

// A pid that belonged to a process of ours that has ended.
pid_t DeadPid() {
  // The child exits at once.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

// Writes two program files and the two uninstaller files. The record test expects OfTree to list
// only the first two.
void WriteInstall(const std::string& folder) {
  test::WriteWholeFile(folder + "/Lumtar Orvane.exe", "program");
  test::WriteWholeFile(folder + "/plugins/a.so", "plugin");
  test::WriteWholeFile(folder + "/uninstall.exe", "uninstaller");
  test::WriteWholeFile(folder + "/uninstall.exe.bin", std::string(4096, 'h'));
}

TEST(InstallRecordTest, ListsTheTreeAndReadsBackWhatItWrote) {
  test::TempHome home;
  const std::string folder = home.Path("app");
  WriteInstall(folder);
  const InstallRecord record = InstallRecord::OfTree(folder, "Orvane", true);
  // Paths are relative to the folder, with '/' separators, and leave the uninstaller files out.
  EXPECT_EQ(record.files, (std::vector<std::string>{"Lumtar Orvane.exe", "plugins/a.so"}));
  EXPECT_EQ(record.folders, (std::vector<std::string>{"plugins"}));
  ASSERT_TRUE(record.Write(folder));
  InstallRecord read;
  ASSERT_TRUE(InstallRecord::Read(folder, read));
  EXPECT_EQ(read.keyName, "Orvane");
  EXPECT_TRUE(read.madeFolder);
  EXPECT_EQ(read.files, record.files);
  EXPECT_EQ(read.folders, record.folders);
}

// Lines that would lead out of the folder are dropped when the record is read.
TEST(InstallRecordTest, PathsOutsideTheFolderAreNeverRemoved) {
  test::TempHome home;
  const std::string folder = home.Path("app");
  test::WriteWholeFile(home.Path("victim.txt"), "keep");
  test::WriteWholeFile(home.Path("elsewhere/inner.txt"), "keep");
  // The record text holds a header line, the key, the made-folder flag, then "f" file and "d"
  // folder entries.
  test::WriteWholeFile(folder + "/uninstall.exe.list",
                       "Orvane install record 1\nkey Orvane\nmade-folder 1\nf ../victim.txt\nf /etc/passwd\n"
                       "f link/inner.txt\nd ..\nf ./x\n");
  ASSERT_EQ(::symlink(home.Path("elsewhere").c_str(), (folder + "/link").c_str()), 0);
  InstallRecord record;
  ASSERT_TRUE(InstallRecord::Read(folder, record));
  // Only the plain relative entry survives reading. The parent-relative, absolute, ".." and "./x"
  // lines are dropped.
  EXPECT_EQ(record.files, (std::vector<std::string>{"link/inner.txt"}));
  RemoveRecordedInstall(folder, record);
  EXPECT_EQ(test::ReadWholeFile(home.Path("victim.txt")), "keep");
  // The entry passed the path check, but removal still must not reach the file through the
  // symbolic link.
  EXPECT_EQ(test::ReadWholeFile(home.Path("elsewhere/inner.txt")), "keep");  // never through a link
  // Rejected shapes: empty, absolute, a ".." component, an empty component, a trailing slash and a
  // line break.
  for (const char* bad : {"", "/a", "a/../b", "a//b", "..", "a/", "a\nb"}) EXPECT_FALSE(IsContainedRelativePath(bad)) << bad;
}

// What the person put into the installation stays, with the folders holding
// it; the folder itself goes only when the install made it and it is empty.
TEST(InstallRecordTest, RemovalKeepsThePersonsFiles) {
  // The folder goes only in the first row, where the install made it and nothing was added.
  const struct {
    const char* name;
    bool madeFolder;
    std::vector<std::string> added;
    bool folderGone;
  } rows[] = {
      {"made by the install, nothing added", true, {}, true},
      {"made by the install, files added", true, {"notes.txt", "plugins/mine.so"}, false},
      {"chosen empty folder, nothing added", false, {}, false},
      {"chosen empty folder, a file added", false, {"song.ogg"}, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    test::TempHome home;
    test::LogCapture log;
    const std::string folder = home.Path("app");
    WriteInstall(folder);
    const InstallRecord record = InstallRecord::OfTree(folder, "Orvane", row.madeFolder);
    ASSERT_TRUE(record.Write(folder));
    for (const std::string& file : row.added) test::WriteWholeFile(folder + "/" + file, "mine");

    const RemovalResult removal = RemoveRecordedInstall(folder, record);
    // `ours` holds in every row, since each folder has a record written for it.
    EXPECT_TRUE(removal.ours);
    std::vector<std::string> expected = row.added;
    std::sort(expected.begin(), expected.end());
    // `kept` lists the added files relative to the folder, in sorted order.
    EXPECT_EQ(removal.kept, expected);
    EXPECT_EQ(platform::PathFileExists(folder), !row.folderGone);
    for (const std::string& file : row.added) EXPECT_EQ(test::ReadWholeFile(folder + "/" + file), "mine");
    // The record file itself, uninstall.exe.list, is removed along with the files it names.
    for (const char* ours : {"Lumtar Orvane.exe", "plugins/a.so", "uninstall.exe", "uninstall.exe.bin",
                             "uninstall.exe.list"}) {
      EXPECT_FALSE(platform::PathFileExists(folder + "/" + ours)) << ours;
    }
  }
}

TEST(StagedUpdateTest, CommitReplacesTheInstallAndMovesThePersonsFilesOver) {
  test::TempHome home;
  const std::string folder = home.Path("opt/Orvane");
  WriteInstall(folder);
  test::WriteWholeFile(folder + "/old-only.dll", "old");
  ASSERT_TRUE(InstallRecord::OfTree(folder, "Orvane", true).Write(folder));
  test::WriteWholeFile(folder + "/plugins/mine.so", "mine");
  test::WriteWholeFile(folder + "/notes.txt", "mine");

  StagedUpdate update(folder);
  ASSERT_TRUE(update.Prepare());
  // The staging folder lies beside the installation, under the same parent.
  EXPECT_EQ(platform::PathRemoveFileSpec(update.Staging()), home.Path("opt"));
  test::WriteWholeFile(update.Staging() + "/Lumtar Orvane.exe", "program 2");
  test::WriteWholeFile(update.Staging() + "/uninstall.exe.bin", std::string(4096, 'n'));
  ASSERT_TRUE(InstallRecord::OfTree(update.Staging(), "Orvane", true).Write(update.Staging()));
  // After the commit, the new tree replaces the old one. Files only the old record named are gone,
  // and files outside the record move into the new installation.
  ASSERT_TRUE(update.Commit());

  EXPECT_EQ(test::ReadWholeFile(folder + "/Lumtar Orvane.exe"), "program 2");
  EXPECT_FALSE(platform::PathFileExists(folder + "/old-only.dll"));
  EXPECT_FALSE(platform::PathFileExists(folder + "/plugins/a.so"));
  EXPECT_EQ(test::ReadWholeFile(folder + "/plugins/mine.so"), "mine");
  EXPECT_EQ(test::ReadWholeFile(folder + "/notes.txt"), "mine");
  // A successful commit leaves no staging folder behind.
  EXPECT_FALSE(platform::PathFileExists(update.Staging()));
}

TEST(StagedUpdateTest, AnUpdateThatIsNotCommittedChangesNothing) {
  test::TempHome home;
  const std::string folder = home.Path("opt/Orvane");
  WriteInstall(folder);
  std::string staging;
  {
    StagedUpdate update(folder);
    ASSERT_TRUE(update.Prepare());
    staging = update.Staging();
    test::WriteWholeFile(staging + "/half.dat", "half of an extraction");
  }
  EXPECT_FALSE(platform::PathFileExists(staging));
  EXPECT_EQ(test::ReadWholeFile(folder + "/Lumtar Orvane.exe"), "program");
  EXPECT_EQ(test::ReadWholeFile(folder + "/uninstall.exe"), "uninstaller");
}

// A run killed mid-update left its staging folder, or (on a file system
// without the exchange) the old installation put aside with the folder
// missing: the next run removes the one and puts the other back. Folders of a
// process that still runs are left alone.
TEST(StagedUpdateTest, SweepFinishesWhatAKilledRunLeft) {
  test::TempHome home;
  const std::string folder = home.Path("opt/Orvane");
  // Leftover names follow ".<name>.new.<pid>" and ".<name>.old.<pid>" in the installation's parent
  // folder.
  const std::string dead = std::to_string(DeadPid());
  test::WriteWholeFile(home.Path("opt/.Orvane.new." + dead + "/half.dat"), "half");
  test::WriteWholeFile(home.Path("opt/.Orvane.old." + dead + "/Lumtar Orvane.exe"), "program");
  // The test runner's parent is alive, so its staging folder must survive the sweep.
  test::WriteWholeFile(home.Path("opt/.Orvane.new." + std::to_string(::getppid()) + "/x"), "a live run's");
  StagedUpdate::SweepLeftovers(folder);
  EXPECT_FALSE(platform::PathFileExists(home.Path("opt/.Orvane.new." + dead)));
  EXPECT_FALSE(platform::PathFileExists(home.Path("opt/.Orvane.old." + dead)));
  // With the installation folder missing, the old copy is moved back into its place rather than
  // deleted.
  EXPECT_EQ(test::ReadWholeFile(folder + "/Lumtar Orvane.exe"), "program");
  EXPECT_TRUE(platform::PathFileExists(home.Path("opt/.Orvane.new." + std::to_string(::getppid()) + "/x")));
}

TEST(InstallChecksTest, ProtectedFoldersAreRefused) {
  test::TempHome home;
  // The user-dirs file names Musik as the music folder, so it is refused alongside the default
  // Music name.
  test::WriteWholeFile(home.Home() + "/.config/user-dirs.dirs", "XDG_MUSIC_DIR=\"$HOME/Musik\"\n");
  const std::string homeFolder = home.Home();
  const struct {
    std::string folder;
    bool refused;
  } rows[] = {
      {homeFolder, true},
      {homeFolder + "/", true},
      {homeFolder + "/Documents/..", true},
      {homeFolder + "/Music", true},
      {homeFolder + "/Musik", true},
      {homeFolder + "/Desktop", true},
      {homeFolder + "/Downloads", true},
      {homeFolder + "/Pictures", true},
      {homeFolder + "/Videos", true},
      {homeFolder + "/Templates", true},
      {homeFolder + "/Public", true},
      {"/", true},
      {"/usr", true},
      {"/etc", true},
      {"/opt", true},
      {home.SysRoot() + "/opt", true},
      {home.SysRoot() + "/usr/", true},
      {home.Path("tmp"), true},
      {homeFolder + "/Music/Orvane", false},
      {home.SysRoot() + "/opt/Lumtar/Orvane", false},
      {"/opt/Lumtar/Orvane", false},
  };
  for (const auto& row : rows) EXPECT_EQ(IsProtectedFolder(row.folder), row.refused) << row.folder;

  SetupState state;
  state.SetHeader([] {
    PackageHeader header;
    header.SetKeyName("Orvane");
    return header;
  }());
  // Stub answers for the system queries: both checks pass and every folder reports 9999 of free
  // space.
  const InstallCheckSystem system{[] { return true; }, [] { return true; },
                                  [](const std::string&) { return std::uint64_t{9999}; }};
  ::mkdir((homeFolder + "/Music").c_str(), 0755);
  // Once Music exists on disk, the checks still refuse it, as they refuse home itself and a
  // relative path.
  EXPECT_EQ(RunInstallChecks(state, homeFolder + "/Music", system), kTextFolderInvalid);
  EXPECT_EQ(RunInstallChecks(state, homeFolder, system), kTextFolderInvalid);
  EXPECT_EQ(RunInstallChecks(state, "relative/Orvane", system), kTextFolderInvalid);
}

// The limit is 63 characters. Separators, "..", control characters and empty or dot-only names are
// all refused.
TEST(InstallChecksTest, KeyNames) {
  const struct {
    std::string name;
    bool valid;
  } rows[] = {
      {"Orvane", true},         {"Orvane (x64)", true},     {"", false},         {".", false},
      {"..", false},            {"../../../../victim", false}, {"a/b", false},   {"a\\b", false},
      {"a..b", false},          {"tab\there", false},       {"line\nbreak", false}, {std::string(64, 'k'), false},
      {std::string(63, 'k'), true},
  };
  for (const auto& row : rows) EXPECT_EQ(IsValidKeyName(row.name), row.valid) << row.name;
}

// The checks remember which folders they made: the uninstall may remove those.
TEST(InstallChecksTest, FolderMadeByTheChecksIsNoted) {
  test::TempHome home;
  SetupState state;
  const InstallCheckSystem system{[] { return true; }, [] { return true; },
                                  [](const std::string&) { return std::uint64_t{9999}; }};
  const std::string made = home.Path("apps/Orvane");
  const std::string existing = home.Path("chosen");
  ::mkdir(existing.c_str(), 0755);
  // A result of 0 means the checks passed. Here the folder did not exist, so the checks create it.
  EXPECT_EQ(RunInstallChecks(state, made, system), 0);
  EXPECT_EQ(RunInstallChecks(state, existing, system), 0);
  EXPECT_TRUE(FolderMadeByChecks(made));
  // The chosen folder existed beforehand, so the uninstall must never remove it.
  EXPECT_FALSE(FolderMadeByChecks(existing));
}

// Only our own names with the pid of a process that has ended go.
TEST(LeftoverSweepTest, PartFilesAndTemporaryFoldersOfEndedRuns) {
  test::TempHome home;
  const std::string desktop = home.Home() + "/Desktop";
  const std::string dead = std::to_string(DeadPid());
  const std::string live = std::to_string(::getpid());
  // Only "<name>.part.<pid>.<n>" with an ended pid is swept. A live pid, a missing counter or a
  // foreign base name keeps the file.
  const std::map<std::string, bool> parts = {
      {"Lumtar Orvane.desktop.part." + dead + ".0", true},
      {"Lumtar Orvane.desktop.part." + dead + ".12", true},
      {"Lumtar Orvane.desktop.part." + live + ".0", false},
      {"Lumtar Orvane.desktop.part." + dead, false},
      {"holiday.part." + dead + ".0", false},
      {"Lumtar Orvane.desktop", false},
  };
  for (const auto& [name, swept] : parts) test::WriteWholeFile(desktop + "/" + name, "x");
  // The two dead-pid files with counters are removed, and the count says so.
  EXPECT_EQ(SweepShortcutPartFiles(desktop), 2);
  for (const auto& [name, swept] : parts) EXPECT_EQ(platform::PathFileExists(desktop + "/" + name), !swept) << name;

  const std::string temp = home.Path("tmp");
  // Folders are marked by a ".orvane-<pid>" owner file. The dead run's folder must go together
  // with everything under it.
  test::WriteWholeFile(temp + "/1a2b/.orvane-" + dead, "");
  test::WriteWholeFile(temp + "/1a2b/lumtar_7z/Lum7ZFile.7z", std::string(1000, 'z'));
  test::WriteWholeFile(temp + "/3c4d/.orvane-" + live, "");
  // A folder without an owner file is not ours and stays.
  test::WriteWholeFile(temp + "/5e6f/data", "no owner: not ours");
  // A folder outside the expected naming stays even with a dead owner file.
  test::WriteWholeFile(temp + "/photos/.orvane-" + dead, "not our naming");
  ::chmod((temp + "/1a2b").c_str(), 0700);
  EXPECT_EQ(platform::SweepDeadTempFolders(), 1);
  EXPECT_FALSE(platform::PathFileExists(temp + "/1a2b"));
  EXPECT_TRUE(platform::PathFileExists(temp + "/3c4d"));
  EXPECT_TRUE(platform::PathFileExists(temp + "/5e6f/data"));
  EXPECT_TRUE(platform::PathFileExists(temp + "/photos"));

  // A new folder carries the marker of the live pid, found at the returned path plus
  // ".orvane-<pid>".
  const std::string made = platform::MakePrivateTempFolder();
  EXPECT_TRUE(platform::PathFileExists(made + ".orvane-" + live));
}

}  // namespace
}  // namespace orvane
