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
#include <functional>
#include <map>
#include <sys/wait.h>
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

// The digests of the package file at `path`, for a descriptor.
test::TestPackage DigestsOf(const std::string& path) {
  const std::string bytes = test::ReadWholeFile(path);
  test::TestPackage digests;
  digests.path = path;
  digests.size = static_cast<long long>(bytes.size());
  digests.wholeMd5 = Md5::OfBuffer(bytes.data(), bytes.size());
  for (std::size_t at = 0; at < bytes.size(); at += 1048576) {
    digests.chunkMd5.push_back(Md5::OfBuffer(bytes.data() + at, std::min<std::size_t>(1048576, bytes.size() - at)));
  }
  return digests;
}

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
    return StartMirrorsFor(g_package->digests, status, throttle);
  }
  std::string StartMirrorsFor(const test::TestPackage& package, int status = 0, long long throttle = 0) {
    const std::size_t first = mirrors_.size();
    for (const char* host : {"127.0.0.1", "127.0.0.2"}) {
      test::MirrorOptions options;
      options.file = package.path;
      options.host = host;
      options.flag = "10";
      options.status = status;
      options.throttle = throttle;
      options.logPath = home_.Path(std::string("mirror-") + host + ".log");
      mirrors_.push_back(std::make_unique<test::MirrorFixture>(options));
      EXPECT_TRUE(mirrors_.back()->Start(20000));
    }
    const std::string descriptor = home_.Path("descriptor.xml");
    test::WriteWholeFile(descriptor, test::DescriptorXml(package,
                                                         {mirrors_[first]->Url("/download/LumtarOrvane_x64.exe"),
                                                          mirrors_[first + 1]->Url("/download/LumtarOrvane_x64.exe")},
                                                         1, "LumtarOrvane_x64.exe"));
    return descriptor;
  }

  std::vector<std::string> Switches(const std::string& descriptor) const {
    return {"--descriptor", descriptor, "--stats-host", stats_->HostPort()};
  }

  std::string InstallFolder() const { return home_.SysRoot() + "/" + kInstallFolder; }
  std::string DesktopShortcut() const { return home_.Home() + "/Desktop/Lumtar Orvane.desktop"; }

  // A silent run with `extra` switches before the descriptor's; its exit status.
  int RunSilently(const std::string& descriptor, const std::vector<std::string>& extra, std::string* output = nullptr,
                  const std::string& clockScale = "10") {
    std::vector<std::string> args = {"--silent"};
    args.insert(args.end(), extra.begin(), extra.end());
    const std::vector<std::string> switches = Switches(descriptor);
    args.insert(args.end(), switches.begin(), switches.end());
    SetupProcess setup(home_, args, clockScale);
    const int status = setup.Wait();
    if (output != nullptr) *output = setup.Output();
    return status;
  }
  // A silent uninstall started as the installed uninstaller of `folder`.
  int UninstallSilently(const std::string& folder) {
    SetupProcess setup(home_, {"--uninstall", folder + "/uninstall.exe", "--silent", "--stats-host",
                               stats_->HostPort()}, "10");
    return setup.Wait();
  }
  // Everything a working installation consists of, to compare before and after.
  struct ProductState {
    std::map<std::string, std::string> files;
    std::string store;
    std::string shortcut;
    bool operator==(const ProductState&) const = default;
  };
  ProductState Product() const { return {Tree(InstallFolder()), MachineStore(), test::ReadWholeFile(DesktopShortcut())}; }
  // A copy of the demo package with its header changed by `change`.
  test::TestPackage ChangedPackage(const std::string& name, const std::function<void(PackageHeader&)>& change) {
    std::string bytes = test::ReadWholeFile(g_package->path);
    const auto at = static_cast<std::size_t>(PackageHeader::ReadInt32(
        reinterpret_cast<const unsigned char*>(bytes.data()) + PackageHeader::kPointerOffset));
    PackageHeader header;
    std::copy(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + PackageHeader::kSize),
              header.Bytes());
    change(header);
    bytes.replace(at, PackageHeader::kSize, reinterpret_cast<const char*>(header.Bytes()), PackageHeader::kSize);
    test::WriteWholeFile(home_.Path(name), bytes);
    return DigestsOf(home_.Path(name));
  }
  // Waits up to 60 s for `text` in the install log.
  bool WaitForLog(const std::string& text) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (Log().find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }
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
  // The install record names every payload file, and says the install made the folder.
  const std::string list = installed["uninstall.exe.list"];
  EXPECT_EQ(list.rfind("Orvane install record 1\nkey Orvane\nmade-folder 1\n", 0), 0u) << list;
  installed.erase("uninstall.exe");
  installed.erase("uninstall.exe.bin");
  installed.erase("uninstall.exe.list");
  for (const auto& [file, bytes] : installed) EXPECT_NE(list.find("\nf " + file + "\n"), std::string::npos) << file;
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
  // A refused run leaves no trace in the list of installed programs.
  EXPECT_EQ(MachineStore().find("Uninstall\\Orvane"), std::string::npos) << MachineStore();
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

// Fault: an existing empty folder the person chose was deleted by the
// uninstall with everything they had put in it since. Now the install records
// that it did not make the folder: the uninstall removes the installation's
// files and leaves the folder with the person's files (named in the log).
TEST_F(SetupRunTest, ChosenFolderAndThePersonsFilesOutliveTheUninstall) {
  const std::string descriptor = StartMirrors();
  const struct {
    const char* name;
    bool existedBefore;
    bool personAddsFile;
    bool folderStays;
  } rows[] = {
      {"existing empty folder, file added", true, true, true},
      {"existing empty folder, nothing added", true, false, true},
      {"folder made by the install, file added", false, true, true},
      {"folder made by the install, nothing added", false, false, false},
  };
  int run = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string folder = home_.Path("apps" + std::to_string(run++) + "/Orvane");
    if (row.existedBefore) {
      ::mkdir(platform::PathRemoveFileSpec(folder).c_str(), 0755);
      ::mkdir(folder.c_str(), 0755);
    }
    std::string output;
    ASSERT_EQ(RunSilently(descriptor, {"--dir", folder}, &output), 0) << output;
    ASSERT_TRUE(platform::PathFileExists(folder + "/uninstall.exe.list"));
    if (row.personAddsFile) test::WriteWholeFile(folder + "/my playlist.m3u", "years of music");
    EXPECT_EQ(UninstallSilently(folder), 0) << Log();
    EXPECT_EQ(platform::PathFileExists(folder), row.folderStays);
    std::map<std::string, std::string> left = Tree(folder);
    if (row.personAddsFile) {
      EXPECT_EQ(left, (std::map<std::string, std::string>{{"my playlist.m3u", "years of music"}}));
      EXPECT_NE(Log().find("Kept, not part of the installation : " + folder + "/my playlist.m3u"), std::string::npos);
    } else {
      EXPECT_TRUE(left.empty());
    }
  }
}

// The home folder, the person's XDG folders and system folders are no
// installation folders: refused with the invalid-path message, untouched.
TEST_F(SetupRunTest, PersonalAndSystemFoldersAreRefused) {
  for (const std::string& folder : {home_.Home() + "/Music", home_.Home(), home_.Home() + "/Desktop",
                                    home_.SysRoot() + "/opt", std::string("/usr")}) {
    ::mkdir(folder.c_str(), 0755);
    test::WriteWholeFile(home_.Home() + "/Music/song.ogg", "la");
    std::string output;
    EXPECT_EQ(RunSilently(home_.Path("unused.xml"), {"--dir", folder}, &output), 2) << folder << output;
    EXPECT_NE(output.find("The installation path is invalid."), std::string::npos) << output;
    EXPECT_FALSE(platform::PathFileExists(folder + "/uninstall.exe")) << folder;
  }
  EXPECT_EQ(test::ReadWholeFile(home_.Home() + "/Music/song.ogg"), "la");
}

// Fault: when the checked folder was gone at the end of the download, the
// worker fell back to the default folder and emptied it unchecked. Now the
// fallback folder passes the same check: a folder holding the person's files
// is refused and kept.
TEST_F(SetupRunTest, FallbackToTheDefaultFolderIsCheckedToo) {
  const std::string descriptor = StartMirrors(0, 2000000);
  const std::string chosen = home_.Path("chosen/Orvane");
  std::vector<std::string> args = {"--silent", "--dir", chosen};
  for (const std::string& s : Switches(descriptor)) args.push_back(s);
  SetupProcess setup(home_, args, "10");
  ASSERT_TRUE(WaitForLog("Url : "));
  ASSERT_EQ(::rmdir(chosen.c_str()), 0);
  test::WriteWholeFile(InstallFolder() + "/report.doc", "quarterly report");
  EXPECT_EQ(setup.Wait(), 4) << setup.Output();
  EXPECT_EQ(Tree(InstallFolder()), (std::map<std::string, std::string>{{"report.doc", "quarterly report"}}));
  EXPECT_NE(Log().find("Install Path refused"), std::string::npos);
  EXPECT_EQ(MachineStore().find("InstallLocation"), std::string::npos);
}

// Fault: a package whose key name was "../../../../victim" had a folder
// outside the system root emptied; one with another product's key name
// installed but could then neither be uninstalled nor installed again. Both
// are refused now before anything is written.
TEST_F(SetupRunTest, PackageOfAnotherKeyNameIsRefusedBeforeAnythingIsWritten) {
  test::WriteWholeFile(home_.Path("victim/thesis.txt"), "years of work");
  for (const std::string& key : {std::string("../../../../victim"), std::string("Another"), std::string("..")}) {
    SCOPED_TRACE(key);
    const test::TestPackage package = ChangedPackage("other.exe", [&](PackageHeader& header) { header.SetKeyName(key); });
    std::string output;
    EXPECT_EQ(RunSilently(StartMirrorsFor(package), {}, &output), 4) << output;
    EXPECT_NE(output.find("The package is not a package of Orvane"), std::string::npos) << output;
    EXPECT_FALSE(platform::PathFileExists(InstallFolder()));
    EXPECT_FALSE(platform::PathFileExists(home_.SysRoot() + "/opt/Lumtar/Another"));
    EXPECT_EQ(MachineStore().find("Uninstall\\"), std::string::npos) << MachineStore();
  }
  EXPECT_EQ(test::ReadWholeFile(home_.Path("victim/thesis.txt")), "years of work");
}

// Fault: an update emptied the working installation before the new payload
// was known to install; a failure left a folder holding only the marker under
// an entry and shortcuts pointing at nothing. Now the payload goes into a
// staging folder first: on failure the old product stays whole.
TEST_F(SetupRunTest, FailedUpdateKeepsTheWorkingProduct) {
  InstallSilently(StartMirrors());
  test::WriteWholeFile(InstallFolder() + "/settings.local", "the person's own");
  const ProductState before = Product();
  ASSERT_NE(before.shortcut.find("Exec="), std::string::npos);
  const test::TestPackage broken = ChangedPackage("broken.exe", [](PackageHeader& header) {
    header.SetPayload(header.PayloadOffset(), 0x7FFFFFF0);  // the payload runs past the file's end
  });
  std::string output;
  EXPECT_EQ(RunSilently(StartMirrorsFor(broken), {}, &output), 4) << output;
  EXPECT_EQ(Product(), before);
  DIR* parent = ::opendir((home_.SysRoot() + "/opt/Lumtar").c_str());
  ASSERT_NE(parent, nullptr);
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(parent)) names.push_back(entry->d_name);
  ::closedir(parent);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".", "..", "Orvane"}));  // no staging folder left

  // A working update keeps the person's file and replaces the product's.
  InstallSilently(StartMirrors());
  EXPECT_EQ(test::ReadWholeFile(InstallFolder() + "/settings.local"), "the person's own");
  EXPECT_EQ(Tree(InstallFolder()).size(), before.files.size());
}

// Fault: an uninstall killed after the marker had gone left a folder that
// neither --uninstall (5) nor a new install ("The installation path is
// invalid.") would touch. The entry still names the folder: both finish the job.
TEST_F(SetupRunTest, HalfRemovedInstallIsFinishedByTheNextRun) {
  const std::string descriptor = StartMirrors();
  const struct {
    const char* name;
    std::vector<std::string> removedBeforeTheKill;
    bool reinstall;
  } rows[] = {
      {"marker first (listing order), then uninstall again",
       {"uninstall.exe.bin", "uninstall.exe.list", "Lumtar Orvane.exe"}, false},
      {"marker first (listing order), then install again",
       {"uninstall.exe.bin", "uninstall.exe.list", "Lumtar Orvane.exe", "uninstall.exe"}, true},
      {"killed after the marker (the order now), then uninstall again",
       {"Lumtar Orvane.exe", "uninstall.exe", "uninstall.exe.bin"}, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    InstallSilently(descriptor);
    test::WriteWholeFile(InstallFolder() + "/mine.txt", "the person's");
    const bool recorded = std::find(row.removedBeforeTheKill.begin(), row.removedBeforeTheKill.end(),
                                    "uninstall.exe.list") == row.removedBeforeTheKill.end();
    for (const std::string& file : row.removedBeforeTheKill) {
      ASSERT_EQ(::unlink((InstallFolder() + "/" + file).c_str()), 0) << file;
    }
    if (row.reinstall) {
      std::string output;
      EXPECT_EQ(RunSilently(descriptor, {}, &output), 0) << output;
      EXPECT_TRUE(platform::PathFileExists(InstallFolder() + "/Lumtar Orvane.exe"));
      EXPECT_TRUE(platform::PathFileExists(InstallFolder() + "/uninstall.exe.bin"));
      std::system(("rm -rf '" + InstallFolder() + "'").c_str());
      continue;
    }
    EXPECT_EQ(UninstallSilently(InstallFolder()), 0) << Log();
    EXPECT_EQ(MachineStore().find("Uninstall\\Orvane]"), std::string::npos);
    if (recorded) {
      // With its record the uninstall knows which files were the person's.
      EXPECT_EQ(Tree(InstallFolder()), (std::map<std::string, std::string>{{"mine.txt", "the person's"}}));
      std::system(("rm -rf '" + InstallFolder() + "'").c_str());
    } else {
      EXPECT_FALSE(platform::PathFileExists(InstallFolder()));
    }
  }
}

// Fault: store write errors were ignored: the install ended with 0 and no
// entry. Now a store that cannot be written fails the install (4) before any
// file changes, with a message; a refused run creates no key either.
TEST_F(SetupRunTest, StoreThatCannotBeWrittenFailsTheInstall) {
  const std::string descriptor = StartMirrors();
  const std::string store = home_.SysRoot() + "/var/lib/lumtar-setup/machine.reg";
  for (const bool link : {true, false}) {
    SCOPED_TRACE(link ? "store is a symbolic link" : "store is a folder");
    std::system(("rm -rf '" + store + "'; mkdir -p '" + platform::PathRemoveFileSpec(store) + "'").c_str());
    if (link) {
      test::WriteWholeFile(home_.Path("elsewhere.reg"), "");
      ASSERT_EQ(::symlink(home_.Path("elsewhere.reg").c_str(), store.c_str()), 0);
    } else {
      ASSERT_EQ(::mkdir(store.c_str(), 0755), 0);
    }
    std::string output;
    EXPECT_EQ(RunSilently(descriptor, {}, &output), 4) << output;
    EXPECT_NE(output.find("The list of installed programs cannot be written"), std::string::npos) << output;
    EXPECT_FALSE(platform::PathFileExists(InstallFolder() + "/uninstall.exe"));
    EXPECT_EQ(test::ReadWholeFile(home_.Path("elsewhere.reg")), "");
  }
}

// Fault: "Yes, quit" during the install phase let extraction, shortcuts and
// registration run to the end. Now the run stops at the next safe point: the
// old product stays as it was and the run ends within seconds.
TEST_F(SetupRunTest, QuitDuringTheInstallPhaseLeavesTheOldProduct) {
  const std::string descriptor = StartMirrors();
  InstallSilently(descriptor);
  const ProductState before = Product();
  const std::string log = Log();
  // The update is a newer version: had it gone on, its header would be in the
  // marker and its version in the entry. Real seconds on the program's clock:
  // the pause before the install phase (one second) is when the quit arrives.
  const test::TestPackage newer = ChangedPackage("newer.exe", [](PackageHeader& header) { header.SetVersion("2.0.0.0"); });
  std::vector<std::string> args = {"--silent"};
  for (const std::string& s : Switches(StartMirrorsFor(newer))) args.push_back(s);
  SetupProcess setup(home_, args, "1");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (Log().size() <= log.size() || Log().find("Begin install...", log.size()) == std::string::npos) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const auto quit = std::chrono::steady_clock::now();
  setup.Signal(SIGTERM);
  EXPECT_EQ(setup.Wait(), 143) << setup.Output();
  EXPECT_LT(std::chrono::steady_clock::now() - quit, std::chrono::seconds(5));
  EXPECT_NE(Log().find("Install stopped", log.size()), std::string::npos) << Log();
  EXPECT_EQ(Product(), before);
}

// Fault: a killed run left its shortcut part file on the Desktop and its
// temporary folder with the 7z file; a rerun kept them. Now a rerun sweeps
// what ended runs of ours left (our names, the owning process gone).
TEST_F(SetupRunTest, RerunSweepsWhatAKilledRunLeft) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  const std::string dead = std::to_string(child);
  const std::string part = home_.Home() + "/Desktop/Lumtar Orvane.desktop.part." + dead + ".0";
  test::WriteWholeFile(part, "[Desktop Entry]\nType=App");
  const std::string temp = home_.Root() + "/tmp/5f3a9c";
  test::WriteWholeFile(temp + "/.orvane-" + dead, "");
  test::WriteWholeFile(temp + "/lumtar_7z/Lum7ZFile.7z", std::string(100000, '7'));
  ::chmod(temp.c_str(), 0700);
  const std::string notOurs = home_.Home() + "/Desktop/holiday.part." + dead + ".0";
  test::WriteWholeFile(notOurs, "mine");
  InstallSilently(StartMirrors());
  EXPECT_FALSE(platform::PathFileExists(part));
  EXPECT_FALSE(platform::PathFileExists(temp));
  EXPECT_EQ(test::ReadWholeFile(notOurs), "mine");
}

}  // namespace
}  // namespace orvane
