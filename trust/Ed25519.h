#pragma once
// Ed25519 keys and detached signatures through OpenSSL's EVP interface. Keys
// travel as PEM text: PKCS#8 for the private key, SubjectPublicKeyInfo for the
// public one. Signatures are the raw 64 bytes.
#include <string>
#include <string_view>

namespace orvane::trust {

inline constexpr std::size_t kSignatureBytes = 64;

// A fresh key pair; false when OpenSSL fails.
bool GenerateKeyPair(std::string& privatePem, std::string& publicPem);
// Signs `data` with the private key; false for a key that is not an Ed25519 private key.
bool SignBytes(const std::string& privatePem, std::string_view data, std::string& signature);
// True only when `signature` is a good Ed25519 signature of exactly `data`
// under the public key (which must be an Ed25519 key).
bool VerifyBytes(const std::string& publicPem, std::string_view data, std::string_view signature);
// True when the text is a PEM Ed25519 public key.
bool IsPublicKey(const std::string& publicPem);

}  // namespace orvane::trust
