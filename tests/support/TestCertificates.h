#pragma once
// A certificate authority made for one test, with the server certificates it
// signs, so that https test mirrors can be trusted (or refused) on purpose.
// Keys and certificates are made by the `openssl` command in a folder of the
// test's own; nothing is added to the machine's trust store.
#include <string>
#include <vector>

namespace orvane::test {

// A server's certificate and its private key, PEM files.
struct ServerCertificate {
  std::string certPath;
  std::string keyPath;
};

class TestCertificateAuthority {
 public:
  // Makes the authority's key and self-signed certificate in `folder` (created).
  explicit TestCertificateAuthority(const std::string& folder);

  // False when openssl could not make the authority; Error() tells why.
  bool Ok() const { return ok_; }
  const std::string& Error() const { return error_; }
  // The authority's certificate: the CA bundle that makes its servers trusted.
  const std::string& BundlePath() const { return certPath_; }

  // A server certificate signed by the authority, made for the names in
  // `subjectAltNames` ("IP:127.0.0.1,DNS:localhost"); files "<name>.pem" and
  // "<name>.key". False (and Error() set) when openssl fails.
  bool Issue(const std::string& name, const std::string& subjectAltNames, ServerCertificate* out);

 private:
  // Runs openssl with `args`; its output is kept for Error() when it fails.
  bool RunOpenssl(const std::vector<std::string>& args);

  std::string folder_;
  std::string certPath_;
  std::string keyPath_;
  std::string error_;  // the last failure
  bool ok_ = false;
  int serial_ = 1;
};

}  // namespace orvane::test
