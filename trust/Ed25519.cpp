/*
 * Wraps OpenSSL's EVP interface for Ed25519. It can make a key pair as PEM texts (unencrypted
 * PKCS#8 private, SubjectPublicKeyInfo public), sign bytes with a private PEM, verify a 64-byte
 * signature with a public PEM, and tell whether a text is an Ed25519 public key. Every OpenSSL
 * object is held in a unique_ptr with its matching free function, so each early return releases
 * what was made. ReadKey parses the keys for every other function and accepts only Ed25519 keys.
 */
#include "trust/Ed25519.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <climits>
#include <memory>

namespace orvane::trust {
namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Bio = std::unique_ptr<BIO, decltype(&BIO_free)>;
using SignContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

Key ReadKey(const std::string& pem, bool isPrivate) {
  // BIO_new_mem_buf takes an int length, so texts longer than INT_MAX are refused before the cast.
  // An empty text is refused too.
  if (pem.empty() || pem.size() > INT_MAX) return Key(nullptr, &EVP_PKEY_free);
  Bio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), &BIO_free);
  if (!bio) return Key(nullptr, &EVP_PKEY_free);
  // The empty passphrase callback keeps OpenSSL from asking on the terminal.
  Key key(isPrivate ? PEM_read_bio_PrivateKey(bio.get(), nullptr, [](char*, int, int, void*) { return 0; }, nullptr)
                    : PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr),
          &EVP_PKEY_free);
  // A valid PEM of another key type (RSA, EC) is dropped, so callers only ever get an Ed25519 key.
  if (key && EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519) key.reset();
  return key;
}

std::string BioText(BIO* bio) {
  char* data = nullptr;
  // BIO_get_mem_data points into the BIO's own buffer, so the text is copied into a string before
  // the BIO is freed.
  const long length = BIO_get_mem_data(bio, &data);
  return length > 0 ? std::string(data, static_cast<std::size_t>(length)) : std::string();
}

}  // namespace

bool GenerateKeyPair(std::string& privatePem, std::string& publicPem) {
  EVP_PKEY* raw = nullptr;
  std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(
      EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr), &EVP_PKEY_CTX_free);
  if (!context || EVP_PKEY_keygen_init(context.get()) != 1 || EVP_PKEY_keygen(context.get(), &raw) != 1) {
    return false;
  }
  // The new key is owned at once, so the PEM-writing failures below free it.
  Key key(raw, &EVP_PKEY_free);
  Bio privateBio(BIO_new(BIO_s_mem()), &BIO_free);
  Bio publicBio(BIO_new(BIO_s_mem()), &BIO_free);
  if (!privateBio || !publicBio ||
      PEM_write_bio_PKCS8PrivateKey(privateBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1 ||
      PEM_write_bio_PUBKEY(publicBio.get(), key.get()) != 1) {
    return false;
  }
  privatePem = BioText(privateBio.get());
  publicPem = BioText(publicBio.get());
  return !privatePem.empty() && !publicPem.empty();
}

bool SignBytes(const std::string& privatePem, std::string_view data, std::string& signature) {
  const Key key = ReadKey(privatePem, true);
  SignContext context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  // A null digest is what Ed25519 requires; it is signed in one shot by EVP_DigestSign, not in
  // update steps.
  if (!key || !context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
  unsigned char out[kSignatureBytes];
  std::size_t length = sizeof out;
  // Any length other than kSignatureBytes is treated as failure, so `signature` is set only with a
  // full Ed25519 signature.
  if (EVP_DigestSign(context.get(), out, &length, reinterpret_cast<const unsigned char*>(data.data()), data.size()) !=
          1 ||
      length != kSignatureBytes) {
    return false;
  }
  signature.assign(reinterpret_cast<const char*>(out), length);
  return true;
}

bool VerifyBytes(const std::string& publicPem, std::string_view data, std::string_view signature) {
  // A signature of the wrong length is refused before the key is parsed.
  if (signature.size() != kSignatureBytes) return false;
  const Key key = ReadKey(publicPem, false);
  SignContext context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!key || !context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
  return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                          reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1;
}

// True only for a PEM public key that parses and is Ed25519.
bool IsPublicKey(const std::string& publicPem) { return static_cast<bool>(ReadKey(publicPem, false)); }

}  // namespace orvane::trust
