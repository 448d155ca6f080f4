// orvane-pack's keys, signed descriptors and stamped installers, checked from
// outside: the files it writes, read back with the installer's own readers.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>

#include "platform/ChildProcess.h"
#include "tests/support/TempHome.h"
#include "trust/DescriptorSeal.h"
#include "trust/Ed25519.h"
#include "trust/Encoding.h"
#include "trust/StampedBlock.h"

namespace orvane {
namespace {

int Pack(const std::vector<std::string>& options, std::string* output = nullptr) {
  std::vector<std::string> args = {ORVANE_PACK_EXE};
  args.insert(args.end(), options.begin(), options.end());
  platform::ChildOptions childOptions;
  childOptions.captureOutput = true;
  platform::ChildProcess child;
  if (!child.Start(args, childOptions)) return -1;
  std::string text;
  child.ReadOutput([&text](const char* data, std::size_t size) { text.append(data, size); });
  if (output != nullptr) *output = text;
  return child.Wait();
}

mode_t ModeOf(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

class PackSigningTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string output;
    ASSERT_EQ(Pack({"keygen", "--out", home_.Path("maker")}, &output), 0) << output;
  }
  std::string PackSigned(const std::vector<std::string>& extra) {
    std::vector<std::string> args = {"--payload", ORVANE_DEMO_PAYLOAD, "--uninstaller", ORVANE_SETUP_EXE, "--out",
                                     home_.Path("pkg.exe"), "--descriptor", home_.Path("pkg.xml"), "--mirror",
                                     "http://127.0.0.2/download/pkg.exe"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::string output;
    EXPECT_EQ(Pack(args, &output), 0) << output;
    return test::ReadWholeFile(home_.Path("pkg.xml"));
  }
  test::TempHome home_;
};

TEST_F(PackSigningTest, KeygenWritesAPrivateKeyOnlyTheOwnerReadsAndNeverReplacesOne) {
  const std::string privatePem = test::ReadWholeFile(home_.Path("maker.key"));
  const std::string publicPem = test::ReadWholeFile(home_.Path("maker.pub"));
  EXPECT_EQ(ModeOf(home_.Path("maker.key")), 0600u);
  EXPECT_EQ(privatePem.rfind("-----BEGIN PRIVATE KEY-----", 0), 0u) << privatePem;
  ASSERT_TRUE(trust::IsPublicKey(publicPem));
  std::string signature;
  ASSERT_TRUE(trust::SignBytes(privatePem, "text", signature));
  EXPECT_TRUE(trust::VerifyBytes(publicPem, "text", signature));

  std::string output;
  EXPECT_EQ(Pack({"keygen", "--out", home_.Path("maker")}, &output), 1);
  EXPECT_NE(output.find("will not replace an existing key"), std::string::npos) << output;
  EXPECT_EQ(test::ReadWholeFile(home_.Path("maker.key")), privatePem);
  // A lone public key of that name also stops it, and no private key is left behind.
  test::WriteWholeFile(home_.Path("half.pub"), "x");
  EXPECT_EQ(Pack({"keygen", "--out", home_.Path("half")}, &output), 1);
  EXPECT_EQ(ModeOf(home_.Path("half.key")), 0u);
}

TEST_F(PackSigningTest, ASignedDescriptorCarriesTheSealAndASignatureOfItsExactBytes) {
  const std::time_t before = std::time(nullptr);
  const std::string text = PackSigned({"--sign", home_.Path("maker.key"), "--serial", "77", "--expires", "3"});
  const std::string signature = test::ReadWholeFile(home_.Path("pkg.xml.sig"));
  trust::SealCheck check;
  check.publicPem = test::ReadWholeFile(home_.Path("maker.pub"));
  check.now = before;
  trust::SealFields fields;
  std::string reason;
  ASSERT_TRUE(trust::CheckSignedDescriptor(text, signature, check, fields, reason)) << reason << "\n" << text;
  EXPECT_EQ(fields.serial, 77);
  EXPECT_GE(fields.expires, before + 3 * 86400);
  EXPECT_LE(fields.expires, std::time(nullptr) + 3 * 86400);
  EXPECT_EQ(fields.sha256, trust::Sha256Hex(test::ReadWholeFile(home_.Path("pkg.exe"))));
  EXPECT_EQ(signature.back(), '\n');
  EXPECT_EQ(signature.find('\n'), signature.size() - 1);  // one line
  // The MD5s every reader knows are still there, in front of the seal.
  EXPECT_LT(text.find("<hash size="), text.find("<signed serial=\"77\""));

  // Without --serial the serial is the time of packing.
  const std::string derived = PackSigned({"--sign", home_.Path("maker.key")});
  ASSERT_TRUE(trust::ReadSealFields(derived, fields, reason)) << reason;
  EXPECT_GE(fields.serial, before);
  EXPECT_LE(fields.serial, std::time(nullptr));
  EXPECT_GE(fields.expires, before + 30 * 86400);
}

TEST_F(PackSigningTest, AnUnsignedDescriptorStaysAsItWasAndLosesAStaleSignature) {
  PackSigned({"--sign", home_.Path("maker.key")});
  const std::string text = PackSigned({});
  EXPECT_EQ(text.find("signed"), std::string::npos) << text;
  EXPECT_TRUE(text.ends_with("\"/>\n  </hash>\n</download>\n")) << text;
  EXPECT_EQ(ModeOf(home_.Path("pkg.xml.sig")), 0u);
}

TEST_F(PackSigningTest, SigningOptionsAreChecked) {
  struct Case {
    std::vector<std::string> args;
    const char* error;
  };
  const Case cases[] = {
      {{"--sign", "k"}, "--sign is only used with --descriptor"},
      {{"--serial", "5"}, "only used with --sign"},
      {{"--descriptor", "d.xml", "--mirror", "http://h/download/p", "--sign", "k", "--expires", "-1"},
       "needs a whole number"},
      {{"--descriptor", "d.xml", "--mirror", "http://h/download/p", "--sign", "k", "--serial", "1e3"},
       "needs a whole number"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--payload", ORVANE_DEMO_PAYLOAD, "--uninstaller", ORVANE_SETUP_EXE, "--out",
                                     home_.Path("x.exe")};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::string output;
    EXPECT_EQ(Pack(args, &output), 2) << c.error;
    EXPECT_NE(output.find(c.error), std::string::npos) << output;
  }
  std::string output;
  test::WriteWholeFile(home_.Path("not-a-key"), "hello");
  EXPECT_EQ(Pack({"--payload", ORVANE_DEMO_PAYLOAD, "--uninstaller", ORVANE_SETUP_EXE, "--out", home_.Path("y.exe"),
                  "--descriptor", home_.Path("y.xml"), "--mirror", "http://h/download/y", "--sign",
                  home_.Path("not-a-key")},
                 &output),
            1);
  EXPECT_NE(output.find("not an Ed25519 private key"), std::string::npos) << output;
}

TEST_F(PackSigningTest, StampAppendsOneBlockAndReplacesAnEarlierOne) {
  const std::string descriptor = PackSigned({"--sign", home_.Path("maker.key")});
  const std::string first = home_.Path("setup-1");
  const std::string second = home_.Path("setup-2");
  std::string output;
  ASSERT_EQ(Pack({"stamp", "--installer", ORVANE_SETUP_EXE, "--out", first, "--descriptor", home_.Path("pkg.xml"),
                  "--public-key", home_.Path("maker.pub"), "--publisher", "Maker Ltd", "--display-name", "Orvane X"},
                 &output),
            0)
      << output;
  EXPECT_EQ(ModeOf(first), 0755u);
  const std::string program = test::ReadWholeFile(ORVANE_SETUP_EXE);
  const std::string stamped = test::ReadWholeFile(first);
  ASSERT_GT(stamped.size(), program.size());
  EXPECT_EQ(stamped.substr(0, program.size()), program);

  trust::StampedBlock block;
  std::string error;
  ASSERT_EQ(trust::ReadStampedProgram(first, block, error), trust::StampRead::Stamped) << error;
  EXPECT_EQ(block.Get(trust::kStampDescriptor), descriptor);
  EXPECT_EQ(block.Get(trust::kStampDescriptorSig), test::ReadWholeFile(home_.Path("pkg.xml.sig")));
  EXPECT_EQ(block.Get(trust::kStampPublicKey), test::ReadWholeFile(home_.Path("maker.pub")));
  EXPECT_EQ(block.Get("profile.publisher"), "Maker Ltd");
  EXPECT_EQ(block.Get("profile.display-name"), "Orvane X");
  EXPECT_FALSE(block.Has(trust::kStampDescriptorUrl));

  // Stamping a stamped installer again replaces its block.
  ASSERT_EQ(Pack({"stamp", "--installer", first, "--out", second, "--descriptor-url", "http://h/d.xml"}, &output), 0)
      << output;
  ASSERT_EQ(trust::ReadStampedProgram(second, block, error), trust::StampRead::Stamped) << error;
  EXPECT_EQ(block.records.size(), 1u);
  EXPECT_EQ(block.Get(trust::kStampDescriptorUrl), "http://h/d.xml");
  EXPECT_EQ(test::ReadWholeFile(second).substr(0, program.size()), program);
  EXPECT_EQ(trust::ReadStampedProgram(ORVANE_SETUP_EXE, block, error), trust::StampRead::NotStamped);

  for (const std::vector<std::string>& bad :
       {std::vector<std::string>{"stamp", "--installer", ORVANE_SETUP_EXE, "--out", second, "--descriptor", "a",
                                 "--descriptor-url", "http://h/d"},
        std::vector<std::string>{"stamp", "--installer", ORVANE_SETUP_EXE, "--out", second, "--descriptor-url",
                                 "ftp://h/d"},
        std::vector<std::string>{"stamp", "--out", second}}) {
    EXPECT_EQ(Pack(bad, &output), 2) << output;
  }
  EXPECT_EQ(Pack({"stamp", "--installer", ORVANE_SETUP_EXE, "--out", second, "--public-key", home_.Path("maker.key")},
                 &output),
            1);
  EXPECT_NE(output.find("is not an Ed25519 public key"), std::string::npos) << output;
  EXPECT_EQ(Pack({"stamp", "--installer", home_.Path("pkg.xml"), "--out", second}, &output), 1);
  EXPECT_NE(output.find("is not a 64-bit ELF program"), std::string::npos) << output;
}

}  // namespace
}  // namespace orvane
