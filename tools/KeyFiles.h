#pragma once
// The maker's key files: NAME.key (the Ed25519 private key, PEM PKCS#8, mode
// 0600 from the moment it exists) and NAME.pub (the public key, PEM).
#include <string>

namespace orvane::pack {

// Makes a new key pair. Refuses to replace either file: an existing one is an
// error and nothing is written. False with `error` set on failure.
bool WriteKeyPair(const std::string& name, std::string& error);
// Reads a small text file (a key, a descriptor, a signature) whole.
bool ReadTextFile(const std::string& path, std::string& text, std::string& error);

}  // namespace orvane::pack
