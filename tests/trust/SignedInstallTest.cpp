// A stamped installer that holds the maker's public key, run end to end: the
// real program against a loopback mirror that serves the package and, under
// /files/, the signed descriptor and its signature, in a temporary HOME and
// sysroot with the program's clock sped up. Keys come from `orvane-pack
// keygen`, installers from `orvane-pack stamp`.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "download/Md5.h"
#include "platform/ChildProcess.h"
#include "platform/PathUtil.h"
#include "tests/report/StatsStub.h"
#include "tests/support/MirrorFixture.h"
#include "tests/support/TempHome.h"
#include "trust/DescriptorSeal.h"
#include "trust/Ed25519.h"
#include "trust/Encoding.h"

namespace orvane {
namespace {

const char* const kPackageFile = "LumtarOrvane_x64.exe";

struct Package {
  std::string path;
  std::string sha256;
  test::TestPackage digests;
};

// Runs a program to its end; its exit status and output (stdout and stderr).
int RunProgram(const std::vector<std::string>& args, std::string& output) {
  platform::ChildOptions options;
  options.captureOutput = true;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    if (text.rfind("DISPLAY=", 0) == 0 || text.rfind("WAYLAND_DISPLAY=", 0) == 0) continue;
    if (text.rfind("ORVANE_TEST_CLOCK_SCALE=", 0) == 0) continue;
    options.environment.push_back(text);
  }
  options.environment.push_back("ORVANE_TEST_CLOCK_SCALE=10");
  platform::ChildProcess child;
  if (!child.Start(args, options)) return -1;
  // Reads until the output closes or the program has ended (a product it
  // started may keep the output open).
  bool ended = false;
  std::optional<int> status;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(180);
  while (!ended && !status && std::chrono::steady_clock::now() < deadline) {
    output += child.ReadOutputFor(50, ended);
    status = child.Poll();
  }
  if (!status) status = child.WaitFor(1000);
  if (!status) {
    child.Kill();
    return -1;
  }
  output += child.ReadOutputFor(50, ended);
  child.CloseOutput();
  return *status;
}

// Entries of a folder (0 when it is missing).
int FolderEntries(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return 0;
  int count = 0;
  while (const dirent* entry = ::readdir(dir)) count += std::string(entry->d_name) != "." && std::string(entry->d_name) != "..";
  ::closedir(dir);
  return count;
}

bool MakePackage(const std::string& folder, const std::string& name, const std::string& extraFile, Package& out) {
  const std::string payload = folder + "/payload-" + name;
  std::string output;
  if (RunProgram({"cp", "-a", ORVANE_DEMO_PAYLOAD, payload}, output) != 0) return false;
  if (!extraFile.empty()) test::WriteWholeFile(payload + "/" + extraFile, "not the maker's file\n");
  out.path = folder + "/" + name;
  if (RunProgram({ORVANE_PACK_EXE, "--payload", payload, "--uninstaller", ORVANE_SETUP_EXE, "--out", out.path, "--x64"},
          output) != 0) {
    return false;
  }
  const std::string bytes = test::ReadWholeFile(out.path);
  out.sha256 = trust::Sha256Hex(bytes);
  out.digests.path = out.path;
  out.digests.size = static_cast<long long>(bytes.size());
  out.digests.wholeMd5 = Md5::OfBuffer(bytes.data(), bytes.size());
  for (std::size_t at = 0; at < bytes.size(); at += 1048576) {
    out.digests.chunkMd5.push_back(Md5::OfBuffer(bytes.data() + at, std::min<std::size_t>(1048576, bytes.size() - at)));
  }
  return true;
}

// Made once: the maker's package, a package with a file of someone else's,
// the maker's key pair and another one, and an installer stamped with the
// maker's public key.
struct Suite {
  std::string folder;
  Package package;
  Package foreign;
  std::string makerKey;  // private PEM
  std::string otherKey;
  std::string stamped;   // installer with the maker's public key
};
Suite* g_suite = nullptr;

bool MakeSuite(Suite& suite) {
  char pattern[] = "/tmp/orvane-signed-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return false;
  suite.folder = pattern;
  std::string output;
  for (const char* name : {"maker", "other"}) {
    if (RunProgram({ORVANE_PACK_EXE, "keygen", "--out", suite.folder + "/" + name}, output) != 0) return false;
  }
  suite.makerKey = test::ReadWholeFile(suite.folder + "/maker.key");
  suite.otherKey = test::ReadWholeFile(suite.folder + "/other.key");
  suite.stamped = suite.folder + "/orvane-setup-stamped";
  return MakePackage(suite.folder, "maker.exe", "", suite.package) &&
         MakePackage(suite.folder, "foreign.exe", "planted.txt", suite.foreign) &&
         RunProgram({ORVANE_PACK_EXE, "stamp", "--installer", ORVANE_SETUP_EXE, "--out", suite.stamped, "--public-key",
              suite.folder + "/maker.pub"},
             output) == 0;
}

class SignedInstallTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    g_suite = new Suite;
    if (!MakeSuite(*g_suite)) {
      delete g_suite;
      g_suite = nullptr;
    }
  }
  static void TearDownTestSuite() {
    if (g_suite != nullptr) {
      std::string output;
      RunProgram({"rm", "-rf", g_suite->folder}, output);
    }
    delete g_suite;
    g_suite = nullptr;
  }

  void SetUp() override {
    ASSERT_NE(g_suite, nullptr) << "the packages, keys or stamped installer could not be made";
    stats_ = std::make_unique<test::StatsStub>(home_.Root(), "true");
    ASSERT_TRUE(stats_->Start());
    ::mkdir(home_.Path("files").c_str(), 0755);
  }

  // Starts the mirror serving `served` (and the files folder).
  void StartMirror(const Package& served) {
    test::MirrorOptions options;
    options.file = served.path;
    options.flag = "10";
    options.filesFolder = home_.Path("files");
    options.logPath = home_.Path("mirror.log");
    mirror_ = std::make_unique<test::MirrorFixture>(options);
    ASSERT_TRUE(mirror_->Start(20000));
  }

  // Descriptor text for the mirror's package with `digests`, sealed with the given fields.
  std::string DescriptorText(const test::TestPackage& digests, const trust::SealFields& seal) const {
    std::string text = test::DescriptorXml(digests, {mirror_->Url(std::string("/download/") + kPackageFile)}, 1,
                                           kPackageFile);
    text.insert(text.rfind("</download>"), "  " + trust::SealElement(seal) + "\n");
    return text;
  }
  static trust::SealFields Seal(std::int64_t serial, const std::string& sha256, std::int64_t lifetime = 86400) {
    trust::SealFields seal;
    seal.serial = serial;
    seal.expires = static_cast<std::int64_t>(std::time(nullptr)) + lifetime;
    seal.sha256 = sha256;
    return seal;
  }
  static std::string Signature(const std::string& privatePem, const std::string& text) {
    std::string signature;
    EXPECT_TRUE(trust::SignBytes(privatePem, text, signature));
    return trust::Base64Encode(signature) + "\n";
  }
  // Puts a descriptor and its signature on the mirror; their URL.
  std::string Publish(const std::string& text, const std::string& signature) {
    test::WriteWholeFile(home_.Path("files/descriptor.xml"), text);
    test::WriteWholeFile(home_.Path("files/descriptor.xml.sig"), signature);
    return mirror_->Url("/files/descriptor.xml");
  }

  int Install(const std::string& program, const std::vector<std::string>& extra, std::string& output) {
    std::vector<std::string> args = {program, "--silent", "--stats-host", stats_->HostPort()};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunProgram(args, output);
  }

  std::string InstallFolder() const { return home_.SysRoot() + "/opt/Lumtar/Orvane"; }
  std::string Log() const { return test::ReadWholeFile(home_.Home() + "/Documents/Lumtar/Orvane/Log/install.log"); }
  int PackageRequests() const {
    int count = 0;
    for (const auto& request : mirror_->Requests()) count += request.path.rfind("/download/", 0) == 0;
    return count;
  }

  // A refused run: download status, the reason in the log and on stderr, nothing in the install folder.
  void ExpectRefused(int status, const std::string& output, const std::string& reason) {
    EXPECT_EQ(status, 3) << output;
    EXPECT_NE(output.find("refused: " + reason), std::string::npos) << output;
    const std::string log = Log();
    EXPECT_NE(log.find("refused: " + reason), std::string::npos) << log;
    EXPECT_NE(log.find("Download Finish Result : failed(4)"), std::string::npos) << log;
    // The install checks make the folder before the download; nothing goes into it.
    EXPECT_EQ(FolderEntries(InstallFolder()), 0) << InstallFolder();
  }

  test::TempHome home_;
  std::unique_ptr<test::StatsStub> stats_;
  std::unique_ptr<test::MirrorFixture> mirror_;
};

TEST_F(SignedInstallTest, InstallsFromASignedDescriptorUrlStampedIntoTheInstaller) {
  StartMirror(g_suite->package);
  const std::string text = DescriptorText(g_suite->package.digests, Seal(42, g_suite->package.sha256));
  const std::string url = Publish(text, Signature(g_suite->makerKey, text));
  const std::string program = home_.Path("setup-with-url");
  std::string output;
  ASSERT_EQ(RunProgram({ORVANE_PACK_EXE, "stamp", "--installer", ORVANE_SETUP_EXE, "--out", program, "--public-key",
                 g_suite->folder + "/maker.pub", "--descriptor-url", url},
                output),
            0)
      << output;

  ASSERT_EQ(Install(program, {}, output), 0) << output;
  EXPECT_TRUE(platform::PathFileExists(InstallFolder() + "/Lumtar Orvane.exe"));
  EXPECT_NE(Log().find("Trust : descriptor serial 42"), std::string::npos) << Log();
  EXPECT_EQ(test::ReadWholeFile(home_.Home() + "/.config/lumtar-setup/descriptor-serial"), "42\n");
  bool signatureFetched = false;
  for (const auto& request : mirror_->Requests()) signatureFetched |= request.path == "/files/descriptor.xml.sig";
  EXPECT_TRUE(signatureFetched);
}

// The descriptor itself stamped in, with its signature: checked as a fetched one is.
TEST_F(SignedInstallTest, UsesADescriptorStampedIntoTheInstallerOnlyWithItsSignature) {
  StartMirror(g_suite->package);
  const std::string text = DescriptorText(g_suite->package.digests, Seal(9, g_suite->package.sha256));
  const std::string descriptor = home_.Path("stamped.xml");
  test::WriteWholeFile(descriptor, text);
  for (const bool makersSignature : {false, true}) {
    SCOPED_TRACE(makersSignature ? "the maker's signature" : "another key's signature");
    test::WriteWholeFile(descriptor + ".sig", Signature(makersSignature ? g_suite->makerKey : g_suite->otherKey, text));
    const std::string program = home_.Path("setup-with-descriptor");
    std::string output;
    ASSERT_EQ(RunProgram({ORVANE_PACK_EXE, "stamp", "--installer", ORVANE_SETUP_EXE, "--out", program, "--public-key",
                          g_suite->folder + "/maker.pub", "--descriptor", descriptor},
                         output),
              0)
        << output;
    const int status = Install(program, {}, output);
    if (makersSignature) {
      EXPECT_EQ(status, 0) << output;
      EXPECT_TRUE(platform::PathFileExists(InstallFolder() + "/Lumtar Orvane.exe"));
    } else {
      ExpectRefused(status, output, "the descriptor's signature does not match");
    }
  }
}

// An installer without a key reads a signed descriptor as any other: the new element is skipped.
TEST_F(SignedInstallTest, AnInstallerWithoutAKeyReadsASignedDescriptorAsBefore) {
  StartMirror(g_suite->package);
  const std::string text = DescriptorText(g_suite->package.digests, Seal(5, std::string(64, '0')));
  std::string output;
  ASSERT_EQ(Install(ORVANE_SETUP_EXE, {"--descriptor", Publish(text, "")}, output), 0) << output;
  EXPECT_TRUE(platform::PathFileExists(InstallFolder() + "/Lumtar Orvane.exe"));
  EXPECT_EQ(Log().find("Trust :"), std::string::npos);
  for (const auto& request : mirror_->Requests()) EXPECT_NE(request.path, "/files/descriptor.xml.sig");
}

TEST_F(SignedInstallTest, RefusesDescriptorsTheMakerDidNotSignAsTheyAre) {
  StartMirror(g_suite->package);
  const std::string good = DescriptorText(g_suite->package.digests, Seal(50, g_suite->package.sha256));
  std::string oneByte = good;
  oneByte[oneByte.find(kPackageFile)] = 'l';  // the package's name, one letter
  const std::string expired = DescriptorText(g_suite->package.digests, Seal(50, g_suite->package.sha256, -10));
  struct Case {
    const char* name;
    std::string text;
    std::string signature;
    const char* reason;
  };
  const Case cases[] = {
      {"changed by one byte", oneByte, Signature(g_suite->makerKey, good), "the descriptor's signature does not match"},
      {"signed by another key", good, Signature(g_suite->otherKey, good), "the descriptor's signature does not match"},
      {"past its expiry", expired, Signature(g_suite->makerKey, expired), "the descriptor expired at"},
      {"without a signature", good, "", "the descriptor has no signature"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string url = Publish(c.text, c.signature);
    std::string output;
    const int status = Install(g_suite->stamped, {"--descriptor", url}, output);
    ExpectRefused(status, output, c.reason);
    EXPECT_EQ(PackageRequests(), 0);
  }
}

TEST_F(SignedInstallTest, RefusesAnOlderDescriptorThanOneItUsed) {
  StartMirror(g_suite->package);
  const std::string newer = DescriptorText(g_suite->package.digests, Seal(200, g_suite->package.sha256));
  std::string output;
  ASSERT_EQ(Install(g_suite->stamped, {"--descriptor", Publish(newer, Signature(g_suite->makerKey, newer))}, output),
            0)
      << output;
  const std::string installed = test::ReadWholeFile(InstallFolder() + "/Lumtar Orvane.exe");
  ASSERT_FALSE(installed.empty());

  // A replayed older descriptor, signed by the maker in its day.
  const std::string older = DescriptorText(g_suite->package.digests, Seal(199, g_suite->package.sha256));
  const int status =
      Install(g_suite->stamped, {"--descriptor", Publish(older, Signature(g_suite->makerKey, older))}, output = "");
  EXPECT_EQ(status, 3) << output;
  EXPECT_NE(output.find("serial 199 is older than 200"), std::string::npos) << output;
  EXPECT_EQ(test::ReadWholeFile(InstallFolder() + "/Lumtar Orvane.exe"), installed);
}

// Someone who can change what the mirror serves replaces the package and
// writes a descriptor with its MD5s.
TEST_F(SignedInstallTest, RefusesAReplacedPackage) {
  StartMirror(g_suite->foreign);
  const std::string original = DescriptorText(g_suite->package.digests, Seal(60, g_suite->package.sha256));
  // The maker's signature kept, the digests made to fit the replacement: the signature fails.
  const std::string remade = DescriptorText(g_suite->foreign.digests, Seal(60, g_suite->package.sha256));
  std::string output;
  int status = Install(g_suite->stamped, {"--descriptor", Publish(remade, Signature(g_suite->makerKey, original))},
                       output);
  ExpectRefused(status, output, "the descriptor's signature does not match");
  EXPECT_EQ(PackageRequests(), 0);

  // Were the MD5s ever to fit both packages, the SHA-256 the maker signed still decides,
  // after the download and before anything is unpacked.
  const std::string colliding = remade;
  status = Install(g_suite->stamped, {"--descriptor", Publish(colliding, Signature(g_suite->makerKey, colliding))},
                   output = "");
  ExpectRefused(status, output, "LumtarOrvane_x64(1.0.0.3 ).exe: its SHA-256");
  EXPECT_GT(PackageRequests(), 0);
  EXPECT_NE(output.find("is not the signed " + g_suite->package.sha256), std::string::npos) << output;
  EXPECT_FALSE(platform::PathFileExists(home_.Home() + "/Downloads/Lumtar/Orvane/LumtarOrvane_x64(1.0.0.3 ).exe"));
}

TEST_F(SignedInstallTest, RefusesAStampedBlockCutShort) {
  const std::string whole = test::ReadWholeFile(g_suite->stamped);
  const std::string program = home_.Path("setup-cut");
  test::WriteWholeFile(program, whole.substr(0, whole.size() - 5));
  ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
  StartMirror(g_suite->package);
  std::string output;
  const int status = Install(program, {"--descriptor", mirror_->Url("/files/descriptor.xml")}, output);
  EXPECT_EQ(status, 3) << output;
  EXPECT_NE(output.find("the stamped block has no trailer: it is cut short"), std::string::npos) << output;
  EXPECT_NE(output.find("this installer is damaged and does not run"), std::string::npos) << output;
  EXPECT_EQ(mirror_->Requests().size(), 0u);
  EXPECT_FALSE(platform::PathFileExists(InstallFolder()));
}

}  // namespace
}  // namespace orvane
