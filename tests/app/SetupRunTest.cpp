// The installer program end to end: the real binary against test mirrors and
// the statistics stub, in a temporary HOME and sysroot, with the program's
// clock sped up (ORVANE_TEST_CLOCK_SCALE) so no pause, countdown or retry
// takes real seconds. The package is the demo product packed by orvane-pack
// with the installer itself as its uninstaller.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "download/Md5.h"
#include "install/PackageHeader.h"
#include "platform/Administrator.h"
#include "platform/ChildProcess.h"
#include "platform/PathUtil.h"
#include "tests/report/StatsStub.h"
#include "tests/support/MirrorFixture.h"
#include "tests/support/TempHome.h"

namespace orvane {
namespace {

const char* const kPackageName = "LumtarOrvane_x64(1.0.0.3 ).exe";
const char* const kInstallFolder = "opt/Lumtar/Orvane";  // below the sysroot

// Every file below `folder` (relative path -> bytes).
void Walk(const std::string& folder, const std::string& prefix, std::map<std::string, std::string>& out) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = folder + "/" + name;
    if (platform::PathIsFolder(path)) {
      Walk(path, prefix + name + "/", out);
    } else {
      out[prefix + name] = test::ReadWholeFile(path);
    }
  }
  ::closedir(dir);
}

std::map<std::string, std::string> Tree(const std::string& folder) {
  std::map<std::string, std::string> out;
  Walk(folder, "", out);
  return out;
}

// The demo package, made once for the suite, and its digests.
struct DemoPackage {
  std::string folder;
  std::string path;
  test::TestPackage digests;
};

DemoPackage* g_package = nullptr;

bool MakeDemoPackage(DemoPackage& package) {
  char pattern[] = "/tmp/orvane-setuprun-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return false;
  package.folder = pattern;
  package.path = package.folder + "/LumtarOrvane_x64.exe";
  const std::string command = std::string("'") + ORVANE_PACK_EXE + "' --payload '" + ORVANE_DEMO_PAYLOAD +
                              "' --uninstaller '" + ORVANE_SETUP_EXE + "' --out '" + package.path +
                              "' --x64 > /dev/null";
  if (std::system(command.c_str()) != 0) return false;
  const std::string bytes = test::ReadWholeFile(package.path);
  package.digests.path = package.path;
  package.digests.size = static_cast<long long>(bytes.size());
  package.digests.wholeMd5 = Md5::OfBuffer(bytes.data(), bytes.size());
  for (std::size_t at = 0; at < bytes.size(); at += 1048576) {
    package.digests.chunkMd5.push_back(Md5::OfBuffer(bytes.data() + at, std::min<std::size_t>(1048576, bytes.size() - at)));
  }
  return true;
}

// How many times `part` occurs in `text`.
std::size_t Occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// One run of build/orvane-setup with its output (stdout and stderr) collected,
// without a display (unless `environment` names one) and on a program clock
// `clockScale` times faster.
class SetupProcess {
 public:
  SetupProcess(const test::TempHome&, const std::vector<std::string>& args, const std::string& clockScale,
               const std::string& program = ORVANE_SETUP_EXE, const std::vector<std::string>& environment = {}) {
    platform::ChildOptions options;
    options.captureOutput = true;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string text = *entry;
      if (text.rfind("DISPLAY=", 0) == 0 || text.rfind("WAYLAND_DISPLAY=", 0) == 0) continue;
      if (text.rfind("ORVANE_TEST_CLOCK_SCALE=", 0) == 0) continue;
      options.environment.push_back(text);
    }
    options.environment.push_back("ORVANE_TEST_CLOCK_SCALE=" + clockScale);
    options.environment.insert(options.environment.end(), environment.begin(), environment.end());
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    started_ = child_.Start(argv, options);
    if (started_) {
      // Reads until the output closes, or until the run has ended (a program
      // the installer left running may keep the output open).
      reader_ = std::thread([this] {
        bool ended = false;
        while (!ended && !stopReading_.load()) {
          const std::string text = child_.ReadOutputFor(50, ended);
          std::lock_guard lock(outputMutex_);
          output_ += text;
        }
        readerEnded_.store(true);
      });
    }
  }
  ~SetupProcess() {
    if (!status_) {
      child_.Kill();
      Finish();
    }
  }

  // The exit status (-1 when it did not start or end within 180 s).
  int Wait() {
    if (status_) return *status_;
    if (!started_) return *(status_ = -1);
    if (const auto code = child_.WaitFor(180000)) {
      status_ = *code;
    } else {
      child_.Kill();
      status_ = -1;
    }
    Finish();
    return *status_;
  }
  void Signal(int signal) { signal == SIGINT ? child_.Interrupt() : child_.Terminate(); }
  std::string Output() const {
    std::lock_guard lock(outputMutex_);
    return output_;
  }

 private:
  // Reaps the child and collects the rest of its output (its pipe closes when
  // it and anything it left running have ended).
  void Finish() {
    child_.Wait();
    // What the installer wrote before it ended is in the pipe by now.
    const auto drainUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    while (std::chrono::steady_clock::now() < drainUntil && reader_.joinable()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (ReaderEnded()) break;
    }
    stopReading_.store(true);
    if (reader_.joinable()) reader_.join();
  }
  bool ReaderEnded() const { return readerEnded_.load(); }

  platform::ChildProcess child_;
  bool started_ = false;
  std::optional<int> status_;
  mutable std::mutex outputMutex_;
  std::string output_;
  std::atomic<bool> stopReading_{false};
  std::atomic<bool> readerEnded_{false};
  std::thread reader_;
};

class SetupRunTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    g_package = new DemoPackage;
    if (!MakeDemoPackage(*g_package)) {
      delete g_package;
      g_package = nullptr;
    }
  }
  static void TearDownTestSuite() {
    if (g_package != nullptr) std::system(("rm -rf '" + g_package->folder + "'").c_str());
    delete g_package;
    g_package = nullptr;
  }

  void SetUp() override {
    ASSERT_NE(g_package, nullptr) << "the demo package could not be made";
    stats_ = std::make_unique<test::StatsStub>(home_.Root(), "true");
    ASSERT_TRUE(stats_->Start());
    ::mkdir((home_.Home() + "/Desktop").c_str(), 0755);  // a desktop session has its Desktop folder
  }

  // Starts two mirrors of the package (`status` != 0: every package request fails with it)
  // and writes their descriptor; returns its path.
  std::string StartMirrors(int status = 0, long long throttle = 0) {
    for (const char* host : {"127.0.0.1", "127.0.0.2"}) {
      test::MirrorOptions options;
      options.file = g_package->path;
      options.host = host;
      options.flag = "10";
      options.status = status;
      options.throttle = throttle;
      options.logPath = home_.Path(std::string("mirror-") + host + ".log");
      mirrors_.push_back(std::make_unique<test::MirrorFixture>(options));
      EXPECT_TRUE(mirrors_.back()->Start(20000));
    }
    const std::string descriptor = home_.Path("descriptor.xml");
    test::WriteWholeFile(descriptor, test::DescriptorXml(g_package->digests,
                                                         {mirrors_[0]->Url("/download/LumtarOrvane_x64.exe"),
                                                          mirrors_[1]->Url("/download/LumtarOrvane_x64.exe")},
                                                         1, "LumtarOrvane_x64.exe"));
    return descriptor;
  }

  std::vector<std::string> Switches(const std::string& descriptor) const {
    return {"--descriptor", descriptor, "--stats-host", stats_->HostPort()};
  }

  std::string InstallFolder() const { return home_.SysRoot() + "/" + kInstallFolder; }
  std::string DownloadedPackage() const { return home_.Home() + "/Downloads/Lumtar/Orvane/" + kPackageName; }
  std::string Log() const { return test::ReadWholeFile(home_.Home() + "/Documents/Lumtar/Orvane/Log/install.log"); }
  std::string MachineStore() const { return test::ReadWholeFile(home_.SysRoot() + "/var/lib/lumtar-setup/machine.reg"); }
  std::string DemoRecord() const {
    return test::ReadWholeFile(home_.Home() + "/.local/share/lumtar-orvane-demo/launches.txt");
  }

  // install_status of every report posted to online.php, sorted (the start
  // report's thread may post after a quick run's final report).
  std::vector<std::string> ReportStatuses() const {
    std::vector<std::string> statuses;
    for (const auto& request : stats_->Requests()) {
      if (request.path == "/api/install/online.php") {
        statuses.push_back(test::JsonValue(request.Field("json_data"), "install_status"));
      }
    }
    std::sort(statuses.begin(), statuses.end());
    return statuses;
  }
  // The last report that is not a start report.
  std::string FinalReport() const {
    std::string last;
    for (const auto& request : stats_->Requests()) {
      const std::string json = request.Field("json_data");
      if (request.path == "/api/install/online.php" && test::JsonValue(json, "install_status") != "start") {
        last = json;
      }
    }
    return last;
  }
  int LogUploads() const {
    int uploads = 0;
    for (const auto& request : stats_->Requests()) uploads += request.path == "/api/install/index_log.php";
    return uploads;
  }

  // A silent install that must succeed.
  void InstallSilently(const std::string& descriptor) {
    std::vector<std::string> args = Switches(descriptor);
    args.insert(args.begin(), "--silent");
    SetupProcess setup(home_, args, "10");
    ASSERT_EQ(setup.Wait(), 0) << setup.Output();
  }

  test::TempHome home_;
  std::unique_ptr<test::StatsStub> stats_;
  std::vector<std::unique_ptr<test::MirrorFixture>> mirrors_;
};

TEST_F(SetupRunTest, SilentInstallPutsTheProductInPlace) {
  const std::string descriptor = StartMirrors();
  // An interrupted earlier install of ours: the folder is emptied and replaced.
  PackageHeader ours;
  ours.SetKeyName("Orvane");
  test::WriteWholeFile(InstallFolder() + "/uninstall.exe.bin",
                       std::string(reinterpret_cast<const char*>(ours.Bytes()), PackageHeader::kSize));
  test::WriteWholeFile(InstallFolder() + "/stale.dat", "left by an interrupted install");

  InstallSilently(descriptor);

  std::map<std::string, std::string> installed = Tree(InstallFolder());
  EXPECT_EQ(installed["uninstall.exe"], test::ReadWholeFile(ORVANE_SETUP_EXE));
  ASSERT_EQ(installed["uninstall.exe.bin"].size(), PackageHeader::kSize);
  EXPECT_EQ(installed["uninstall.exe.bin"].substr(PackageHeader::kKeyNameAt, 7), std::string("Orvane\0", 7));
  installed.erase("uninstall.exe");
  installed.erase("uninstall.exe.bin");
  EXPECT_EQ(installed, Tree(ORVANE_DEMO_PAYLOAD));  // every payload file with its bytes, and nothing else
  EXPECT_TRUE(platform::PathFileExists(DownloadedPackage()));

  const std::string store = MachineStore();
  for (const std::string& value :
       {std::string("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Orvane]"),
        "\"InstallLocation\"=\"" + InstallFolder() + "\"",
        "\"UninstallString\"=\"\\\"" + InstallFolder() + "/uninstall.exe\\\"\"",
        "\"DisplayIcon\"=\"" + InstallFolder() + "/Lumtar Orvane.exe\"", std::string("\"NoModify\"=dword:00000001")}) {
    EXPECT_NE(store.find(value), std::string::npos) << value << "\n" << store;
  }
  EXPECT_EQ(store.find("cfg_flag"), std::string::npos);  // a silent install keeps the stored choices

  for (const std::string& shortcut :
       {home_.Home() + "/Desktop/Lumtar Orvane.desktop",
        home_.Home() + "/.local/share/applications/Lumtar Orvane/Lumtar Orvane.desktop",
        home_.SysRoot() + "/usr/share/applications/Lumtar Orvane/Lumtar Orvane.desktop"}) {
    EXPECT_NE(test::ReadWholeFile(shortcut).find("Exec="), std::string::npos) << shortcut;
  }

  const std::string log = Log();
  EXPECT_NE(log.find("Run Install Params: /install  /add_plan /new"), std::string::npos) << log;
  // The download's duration follows as "/time:N" only when it took a whole
  // second or more, which a fast loopback download may not.
  const std::string record = DemoRecord();
  const std::string parameters = "/install|/add_plan|/new";
  const std::string duration = record.substr(std::min(record.size(), parameters.size()));
  EXPECT_EQ(record.substr(0, parameters.size()), parameters) << record;
  EXPECT_TRUE(duration == "\n" || (duration.rfind("|/time:", 0) == 0 && duration.size() > 8 && duration[7] != '0' &&
                                   duration.find_first_not_of("0123456789", 7) == duration.size() - 1 &&
                                   duration.back() == '\n'))
      << record;
  // The marker that makes the folder ours goes in before any payload file.
  ASSERT_NE(log.find("Write install marker."), std::string::npos);
  EXPECT_LT(log.find("Write install marker."), log.find("Begin unpack file."));
  EXPECT_EQ(ReportStatuses(), (std::vector<std::string>{"start", "success"}));
  EXPECT_EQ(LogUploads(), 0);
  EXPECT_EQ(log.substr(log.size() - 10), "Exit app.\n");
}

// Silent, or headless taking the button it is offered: the retry view ends the run.
TEST_F(SetupRunTest, AllMirrorsFailingEndsWithTheDownloadStatus) {
  const std::string descriptor = StartMirrors(500);
  for (const char* mode : {"--silent", "--headless"}) {
    std::vector<std::string> args = Switches(descriptor);
    args.insert(args.begin(), mode);
    SetupProcess setup(home_, args, "10");
    EXPECT_EQ(setup.Wait(), 3) << mode << "\n" << setup.Output();
    const std::string output = setup.Output();
    EXPECT_NE(output.find("Exit status 3."), std::string::npos) << mode;
    // One failure, one line; progress without a known size shows no made-up figures.
    EXPECT_EQ(Occurrences(output, "The download failed"), 1u) << mode << "\n" << output;
    EXPECT_EQ(Occurrences(output, "ownload failed."), 0u) << mode << "\n" << output;
    EXPECT_EQ(output.find("0.0 MB of 0.0 MB"), std::string::npos) << mode << "\n" << output;
  }
  EXPECT_EQ(ReportStatuses(), (std::vector<std::string>{"downLoad_fail", "downLoad_fail", "start", "start"}));
  ASSERT_EQ(LogUploads(), 2);
  for (const auto& request : stats_->Requests()) {
    if (request.path != "/api/install/index_log.php") continue;
    ASSERT_EQ(request.files.size(), 1u);
    EXPECT_NE(request.files[0].content.find("Download Failed. Show retry."), std::string::npos);
  }
  EXPECT_FALSE(platform::PathFileExists(InstallFolder() + "/uninstall.exe"));
}

// Also with the descriptor fetched from a URL (its .cfg copy is removed afterwards).
TEST_F(SetupRunTest, PackageAlreadyPresentInstallsWithADownloadTimeOfOne) {
  const std::string descriptor = StartMirrors();
  test::MirrorOptions served;
  served.file = descriptor;
  served.logPath = home_.Path("descriptor-server.log");
  test::MirrorFixture descriptorServer(served);
  ASSERT_TRUE(descriptorServer.Start(20000));
  for (const std::string& source : {descriptor, descriptorServer.Url("/download/descriptor.xml")}) {
    test::WriteWholeFile(DownloadedPackage(), test::ReadWholeFile(g_package->path));
    InstallSilently(source);
    const std::string record = DemoRecord();
    EXPECT_EQ(record.substr(record.rfind('/')), "/time:1\n") << source << "\n" << record;
    EXPECT_FALSE(platform::PathFileExists(DownloadedPackage() + ".cfg")) << source;
  }
  EXPECT_GT(descriptorServer.Requests().size(), 0u);
  for (const auto& mirror : mirrors_) EXPECT_EQ(mirror->PackageBytesSent(), 0);
  EXPECT_EQ(ReportStatuses(), (std::vector<std::string>{"start", "start", "success", "success"}));
}

// A descriptor that cannot be read ends the run at once: the engine sends no
// end notification for it, and the worker must not wait for one.
TEST_F(SetupRunTest, DescriptorThatDoesNotLoadEndsASilentRun) {
  test::WriteWholeFile(home_.Path("broken.xml"), "<download size=");
  for (const std::string& descriptor : {home_.Path("missing.xml"), home_.Path("broken.xml")}) {
    std::vector<std::string> args = Switches(descriptor);
    args.insert(args.begin(), "--silent");
    SetupProcess setup(home_, args, "10");
    EXPECT_EQ(setup.Wait(), 3) << descriptor << "\n" << setup.Output();
  }
  EXPECT_EQ(ReportStatuses(), (std::vector<std::string>{"downLoad_fail", "downLoad_fail", "start", "start"}));
}

TEST_F(SetupRunTest, ForeignFolderIsRefusedAndKept) {
  const std::string folder = home_.Path("projects/Orvane");
  test::WriteWholeFile(folder + "/notes.txt", "mine");
  SetupProcess setup(home_, {"--silent", "--dir", folder, "--descriptor", home_.Path("unused.xml"), "--stats-host",
                             stats_->HostPort()},
                     "10");
  EXPECT_EQ(setup.Wait(), 2) << setup.Output();
  EXPECT_EQ(Tree(folder), (std::map<std::string, std::string>{{"notes.txt", "mine"}}));
  EXPECT_NE(Log().find("Install Path refused"), std::string::npos);
  EXPECT_NE(setup.Output().find("Exit status 2."), std::string::npos);
  EXPECT_EQ(ReportStatuses(), (std::vector<std::string>{"cancel", "start"}));
}

TEST_F(SetupRunTest, SilentUninstallRemovesWhatTheInstallMade) {
  InstallSilently(StartMirrors());
  const std::string desktop = home_.Home() + "/Desktop/Lumtar Orvane.desktop";
  ASSERT_TRUE(platform::PathFileExists(desktop));
  // Started under its installed name, the installer is the uninstaller.
  SetupProcess setup(home_, {"--silent", "--stats-host", stats_->HostPort()}, "10",
                     InstallFolder() + "/uninstall.exe");
  EXPECT_EQ(setup.Wait(), 0) << setup.Output();
  EXPECT_FALSE(platform::PathFileExists(InstallFolder()));
  EXPECT_FALSE(platform::PathFileExists(desktop));
  EXPECT_FALSE(platform::PathFileExists(home_.Home() + "/.local/share/applications/Lumtar Orvane"));
  EXPECT_FALSE(platform::PathFileExists(home_.SysRoot() + "/usr/share/applications/Lumtar Orvane"));
  EXPECT_EQ(MachineStore().find("Uninstall\\Orvane]"), std::string::npos) << MachineStore();
  const std::string record = DemoRecord();
  EXPECT_EQ(record.substr(record.rfind('\n', record.size() - 2) + 1), "/uninstall\n") << record;
  EXPECT_NE(Log().find("Uninstall work SUCCEE."), std::string::npos);
}

// The product's own uninstall step is waited for at most 120 s (of the
// program's clock here), then ended; the uninstall goes on. Started as
// orvane-setup --uninstall FILE this time.
TEST_F(SetupRunTest, UninstallEndsAProductThatDoesNotEnd) {
  InstallSilently(StartMirrors());
  home_.SetEnv("ORVANE_DEMO_STAY", "1");
  SetupProcess setup(home_, {"--uninstall", InstallFolder() + "/uninstall.exe", "--silent", "--stats-host",
                             stats_->HostPort()},
                     "1000");
  EXPECT_EQ(setup.Wait(), 0) << setup.Output();
  EXPECT_NE(Log().find("The product's uninstall step still runs after 120 s : ended."), std::string::npos);
  EXPECT_FALSE(platform::PathFileExists(InstallFolder()));
}

// A package whose digests match but whose content is no package: the download
// succeeds, the installation fails, the log goes to the service.
TEST_F(SetupRunTest, PackageThatDoesNotInstallEndsWithTheInstallStatus) {
  test::TestPackage junk;
  ASSERT_TRUE(test::MakeTestPackage(home_.Path("junk.exe"), 1500000, 7, &junk));
  test::MirrorOptions options;
  options.file = junk.path;
  options.flag = "10";
  test::MirrorFixture mirror(options);
  ASSERT_TRUE(mirror.Start(20000));
  const std::string descriptor = home_.Path("junk.xml");
  test::WriteWholeFile(descriptor, test::DescriptorXml(junk, {mirror.Url("/download/junk.exe")}));
  for (const char* mode : {"--silent", "--headless"}) {
    std::vector<std::string> args = Switches(descriptor);
    args.insert(args.begin(), mode);
    SetupProcess setup(home_, args, "10");
    EXPECT_EQ(setup.Wait(), 4) << mode << "\n" << setup.Output();
    // The failure is printed once, as a sentence (the message box's "Install Failed!" stays in the log).
    const std::string output = setup.Output();
    EXPECT_EQ(Occurrences(output, "The installation failed"), 1u) << mode << "\n" << output;
    EXPECT_EQ(Occurrences(output, "Install Failed!"), 0u) << mode << "\n" << output;
  }
  EXPECT_NE(Log().find("ERROR : Install Failed!"), std::string::npos);
  EXPECT_EQ(ReportStatuses(), (std::vector<std::string>{"install_fail", "install_fail", "start", "start"}));
  EXPECT_EQ(LogUploads(), 2);
  EXPECT_EQ(MachineStore().find("InstallLocation"), std::string::npos);
}

// An uninstall started for a folder that is no installation of ours removes
// nothing there (the folder would go whole) and fails.
TEST_F(SetupRunTest, UninstallOfAFolderThatIsNotOursRemovesNothing) {
  const std::string folder = home_.Path("Downloads");
  test::WriteWholeFile(folder + "/holiday.jpg", "photo");
  test::WriteWholeFile(folder + "/orvane-setup", "installer");
  SetupProcess setup(home_, {"--uninstall", folder + "/orvane-setup", "--silent", "--stats-host", stats_->HostPort()},
                     "1000");
  EXPECT_EQ(setup.Wait(), 5) << setup.Output();
  EXPECT_EQ(Tree(folder).size(), 2u);
  EXPECT_NE(Log().find("Uninstall refused"), std::string::npos);
  const std::string output = setup.Output();
  EXPECT_EQ(Occurrences(output, "nothing was removed"), 1u) << output;
  EXPECT_EQ(Occurrences(output, "UnInstall Failed!"), 0u) << output;
}

// The refusal comes before anything is ended: a running product stays running.
TEST_F(SetupRunTest, RefusedUninstallLeavesTheRunningProductAlone) {
  InstallSilently(StartMirrors());
  platform::ChildProcess product;
  platform::ChildOptions productOptions;
  for (char** entry = environ; *entry != nullptr; ++entry) productOptions.environment.push_back(*entry);
  productOptions.environment.push_back("ORVANE_DEMO_RUN_SECONDS=120");
  ASSERT_TRUE(product.Start({InstallFolder() + "/Lumtar Orvane.exe"}, productOptions));
  const std::string folder = home_.Path("Downloads");
  test::WriteWholeFile(folder + "/holiday.jpg", "photo");
  test::WriteWholeFile(folder + "/orvane-setup", "installer");
  SetupProcess setup(home_, {"--uninstall", folder + "/orvane-setup", "--silent", "--stats-host", stats_->HostPort()},
                     "1000");
  EXPECT_EQ(setup.Wait(), 5) << setup.Output();
  EXPECT_FALSE(product.Poll().has_value()) << "the product was ended by a refused uninstall";
  product.Kill();
  product.Wait();
  EXPECT_TRUE(platform::PathFileExists(InstallFolder() + "/uninstall.exe"));
}

// Without a window only --headless and --silent run. Any other run without a
// display, or with one that cannot be opened, says so, changes nothing and exits 6.
TEST_F(SetupRunTest, NoWindowAndNoSwitchChangesNothing) {
  InstallSilently(StartMirrors());
  const std::string before = MachineStore();
  const std::size_t beforeTree = Tree(InstallFolder()).size();
  const std::size_t beforeRequests = stats_->Requests().size();
  const struct {
    const char* name;
    std::vector<std::string> environment;
    bool uninstaller;
    const char* said;
  } rows[] = {
      {"an X display that cannot be opened, install", {"DISPLAY=:7319"}, false, "The display (DISPLAY=:7319) cannot be opened"},
      {"a Wayland display that cannot be opened, install", {"WAYLAND_DISPLAY=orvane-test-no-display"}, false,
       "The display (WAYLAND_DISPLAY=orvane-test-no-display) cannot be opened"},
      {"no display, install", {}, false, "No display to show the setup window"},
      {"an X display that cannot be opened, uninstall.exe", {"DISPLAY=:7319"}, true,
       "The display (DISPLAY=:7319) cannot be opened"},
      {"no display, uninstall.exe", {}, true, "No display to show the setup window"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<std::string> environment = row.environment;
    environment.push_back("XDG_RUNTIME_DIR=" + home_.Path("runtime"));
    SetupProcess setup(home_, {"--stats-host", stats_->HostPort()}, "10",
                       row.uninstaller ? InstallFolder() + "/uninstall.exe" : ORVANE_SETUP_EXE, environment);
    EXPECT_EQ(setup.Wait(), 6) << setup.Output();
    const std::string output = setup.Output();
    EXPECT_NE(output.find(std::string(row.said) + "; nothing was changed."), std::string::npos) << output;
    EXPECT_NE(output.find("--headless"), std::string::npos) << output;
    // The log is open before the line that says why.
    const std::string log = Log();
    const std::size_t said = log.rfind(std::string(row.said) + "; nothing was changed. Exit status 6.");
    ASSERT_NE(said, std::string::npos) << log;
    EXPECT_LT(log.rfind("Init Log OK."), said);
    EXPECT_EQ(MachineStore(), before);
    EXPECT_EQ(Tree(InstallFolder()).size(), beforeTree);
    EXPECT_EQ(stats_->Requests().size(), beforeRequests);
  }
}

// A silent run honours the desktop-shortcut choice stored in the uninstall entry (cfg_flag bit 0).
TEST_F(SetupRunTest, SilentInstallHonoursTheStoredDesktopChoice) {
  const std::string descriptor = StartMirrors();
  InstallSilently(descriptor);
  const std::string desktop = home_.Home() + "/Desktop/Lumtar Orvane.desktop";
  const std::string menu = home_.Home() + "/.local/share/applications/Lumtar Orvane/Lumtar Orvane.desktop";
  const std::string storePath = home_.SysRoot() + "/var/lib/lumtar-setup/machine.reg";
  const std::string keyLine = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Orvane]\n";
  const struct {
    const char* flags;
    bool desktopMade;
  } rows[] = {{"00000002", false}, {"00000000", false}, {"00000003", true}, {"00000001", true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.flags);
    std::string store = MachineStore();
    const std::size_t key = store.find(keyLine);
    ASSERT_NE(key, std::string::npos) << store;
    const std::size_t old = store.find("\"cfg_flag\"=dword:");
    if (old != std::string::npos) store.erase(old, store.find('\n', old) + 1 - old);
    store.insert(key + keyLine.size(), std::string("\"cfg_flag\"=dword:") + row.flags + "\n");
    test::WriteWholeFile(storePath, store);
    std::remove(desktop.c_str());
    InstallSilently(descriptor);
    EXPECT_EQ(platform::PathFileExists(desktop), row.desktopMade);
    EXPECT_TRUE(platform::PathFileExists(menu));
  }
}

// A second run proposes where the product is installed: the update goes in place.
TEST_F(SetupRunTest, SecondRunUpdatesACustomFolderInPlace) {
  const std::string descriptor = StartMirrors();
  const std::string custom = home_.Path("custom/Orvane");
  std::vector<std::string> args = Switches(descriptor);
  args.insert(args.begin(), {"--silent", "--dir", custom});
  SetupProcess first(home_, args, "10");
  ASSERT_EQ(first.Wait(), 0) << first.Output();

  InstallSilently(descriptor);
  EXPECT_TRUE(platform::PathFileExists(custom + "/uninstall.exe"));
  EXPECT_EQ(Occurrences(Log(), "Install Path : " + custom + "\n"), 2u) << Log();
  EXPECT_FALSE(platform::PathFileExists(InstallFolder()));
  EXPECT_NE(MachineStore().find("\"InstallLocation\"=\"" + custom + "\""), std::string::npos) << MachineStore();
  EXPECT_NE(Log().find("Installed in : " + custom), std::string::npos);
}

// SIGINT and SIGTERM close a windowless run: the download stops, the cancel is reported.
TEST_F(SetupRunTest, SignalsCloseTheRunAndReportTheCancel) {
  const std::string descriptor = StartMirrors(0, 200000);
  const struct {
    const char* mode;
    int signal;
    int status;
  } cases[] = {{"--silent", SIGTERM, 143}, {"--silent", SIGINT, 130}, {"--headless", SIGTERM, 143},
               {"--headless", SIGINT, 130}};
  for (const auto& [mode, signal, status] : cases) {
    SCOPED_TRACE(mode);
    std::vector<std::string> args = Switches(descriptor);
    args.insert(args.begin(), mode);
    SetupProcess setup(home_, args, "10");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (setup.Output().find("Downloading") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    setup.Signal(signal);
    EXPECT_EQ(setup.Wait(), status) << setup.Output();
  }
  EXPECT_EQ(ReportStatuses(), (std::vector<std::string>{"donwload_cancel", "donwload_cancel", "donwload_cancel",
                                                        "donwload_cancel", "start", "start", "start", "start"}));
  EXPECT_FALSE(platform::PathFileExists(InstallFolder() + "/uninstall.exe"));
}

// Without --silent and without a window, the run takes the button it is
// offered: the countdown runs out and installs; the finish ends the run.
TEST_F(SetupRunTest, HeadlessRunCountsDownAndInstalls) {
  const std::string descriptor = StartMirrors();
  test::WriteWholeFile(DownloadedPackage(), test::ReadWholeFile(g_package->path));
  // The browser of this session records what it is asked to open.
  const std::string browser = home_.Path("browser.sh");
  test::WriteWholeFile(browser, "#!/bin/sh\necho \"$1\" >> '" + home_.Path("opened.txt") + "'\n");
  ::chmod(browser.c_str(), 0755);
  home_.SetEnv("BROWSER", browser);
  std::vector<std::string> args = Switches(descriptor);
  args.insert(args.begin(), "--headless");
  SetupProcess setup(home_, args, "10");
  EXPECT_EQ(setup.Wait(), 0) << setup.Output();
  const std::string output = setup.Output();
  EXPECT_NE(output.find("Installation will start automatically in 30 seconds."), std::string::npos) << output;
  EXPECT_NE(output.find("in 0 seconds."), std::string::npos) << output;
  // A first install opens the finish page with the client parameters right
  // after its "?" in the desktop user's browser. Run as root with no desktop
  // user (as CI runs), no browser is started as root: the log says so.
  if (platform::IsAdministrator()) {
    EXPECT_NE(Log().find("No desktop user to start"), std::string::npos) << Log();
    EXPECT_TRUE(test::ReadWholeFile(home_.Path("opened.txt")).empty());
  } else {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (test::ReadWholeFile(home_.Path("opened.txt")).empty() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(test::ReadWholeFile(home_.Path("opened.txt")).rfind("https://www.lumtar.com/thankyou.htm?client_m=", 0),
              0u);
  }
  EXPECT_EQ(test::JsonValue(FinalReport(), "auto_install"), "true");
  EXPECT_EQ(test::JsonValue(FinalReport(), "install_status"), "success");
  EXPECT_EQ(DemoRecord().find("--installmode"), std::string::npos);  // the product is not started
  EXPECT_TRUE(platform::PathFileExists(InstallFolder() + "/uninstall.exe"));
}

}  // namespace
}  // namespace orvane
