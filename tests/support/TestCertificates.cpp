#include "tests/support/TestCertificates.h"

#include <vector>

#include "core/FolderHelpers.h"
#include "platform/ChildProcess.h"
#include "tests/support/TempHome.h"

namespace orvane::test {
namespace {

// Elliptic-curve keys: made in milliseconds, unlike RSA ones.
const std::vector<std::string> kNewKey = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
constexpr const char* kValidDays = "2";

}  // namespace

TestCertificateAuthority::TestCertificateAuthority(const std::string& folder)
    : folder_(folder), certPath_(folder + "/ca.pem"), keyPath_(folder + "/ca.key") {
  CreateFolderPath(folder_);
  std::vector<std::string> args = {"req", "-x509"};
  args.insert(args.end(), kNewKey.begin(), kNewKey.end());
  args.insert(args.end(), {"-keyout", keyPath_, "-out", certPath_, "-days", kValidDays, "-subj",
                           "/CN=Orvane Test Authority", "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                           "keyUsage=critical,keyCertSign,cRLSign"});
  ok_ = RunOpenssl(args);
}

bool TestCertificateAuthority::Issue(const std::string& name, const std::string& subjectAltNames,
                                     ServerCertificate* out) {
  if (!ok_) return false;
  const std::string base = folder_ + "/" + name;
  ServerCertificate made{base + ".pem", base + ".key"};
  std::vector<std::string> request = {"req"};
  request.insert(request.end(), kNewKey.begin(), kNewKey.end());
  request.insert(request.end(), {"-keyout", made.keyPath, "-out", base + ".csr", "-subj", "/CN=" + name});
  WriteWholeFile(base + ".ext", "subjectAltName=" + subjectAltNames +
                                    "\nbasicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\n"
                                    "extendedKeyUsage=serverAuth\n");
  const bool signedOk =
      RunOpenssl(request) &&
      RunOpenssl({"x509", "-req", "-in", base + ".csr", "-CA", certPath_, "-CAkey", keyPath_, "-set_serial",
                  std::to_string(++serial_), "-days", kValidDays, "-extfile", base + ".ext", "-out", made.certPath});
  if (!signedOk) return false;
  if (out != nullptr) *out = made;
  return true;
}

bool TestCertificateAuthority::RunOpenssl(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"openssl"};
  argv.insert(argv.end(), args.begin(), args.end());
  platform::ChildOptions options;
  options.captureOutput = true;  // its progress marks and notes stay out of the test's output
  platform::ChildProcess child;
  if (!child.Start(argv, options)) {
    error_ = "the openssl command could not be started";
    return false;
  }
  std::string output;
  child.ReadOutput([&output](const char* data, std::size_t size) { output.append(data, size); });
  if (child.Wait() == 0) return true;
  error_ = "openssl " + args.front() + " failed: " + output;
  return false;
}

}  // namespace orvane::test
