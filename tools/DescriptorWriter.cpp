/*
 * Builds the XML download descriptor of a package and writes it to disk, with or without a
 * signature. WriteDescriptor reads the whole package into memory. PackageDigests hashes it whole
 * and in kChunkSize pieces, and DescriptorText assembles the XML from the file name, the mirrors
 * and the digests. With signing, the seal element holding the package's SHA-256, serial and expiry
 * goes into the text before it is signed, so the signature covers the exact bytes written. The
 * signature is saved beside the descriptor as a ".sig" file, and an unsigned write deletes any
 * such file.
 */
#include "tools/DescriptorWriter.h"

#include <openssl/evp.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>

#include "platform/PathUtil.h"
#include "trust/DescriptorSeal.h"
#include "trust/Ed25519.h"
#include "trust/Encoding.h"

namespace orvane::pack {
namespace {

// A failure at any EVP step gives an empty string instead of an error. Each digest byte becomes
// two upper-case hex digits, so an MD5 gives 32 characters.
std::string Md5Hex(const char* data, std::size_t size) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!context || EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1 ||
      EVP_DigestUpdate(context.get(), data, size) != 1 || EVP_DigestFinal_ex(context.get(), digest, &length) != 1) {
    return "";
  }
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    char byte[3];
    std::snprintf(byte, sizeof byte, "%02X", digest[i]);
    hex += byte;
  }
  return hex;
}

// Only the characters that could end or break a double-quoted attribute are escaped. Apostrophes
// pass through, because every attribute here is quoted with double quotes.
std::string XmlAttribute(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

bool WriteFile(const std::string& path, const std::string& text, std::string& error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.flush();
  if (!out) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> PackageDigests(const std::string& content) {
  std::vector<std::string> digests = {Md5Hex(content.data(), content.size())};
  // Take a 2621440-byte file: chunks start at 0, 1048576 and 2097152, and the last is 524288
  // bytes, so four digests in all. Empty content adds no chunk digests, only the whole-file one.
  for (std::size_t start = 0; start < content.size(); start += kChunkSize) {
    digests.push_back(Md5Hex(content.data() + start, std::min(kChunkSize, content.size() - start)));
  }
  return digests;
}

std::string DescriptorText(const std::string& fileName, const std::string& content,
                           const std::vector<std::string>& mirrors, const std::string& sealElement) {
  const auto digests = PackageDigests(content);
  std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
  text += "<download size=\"" + std::to_string(content.size()) + "\" name=\"" + XmlAttribute(fileName) +
          "\" version=\"1\">\n";
  // Each size attribute counts its children, which are numbered item_0 to item_(size-1).
  text += "  <url size=\"" + std::to_string(mirrors.size()) + "\">\n";
  for (std::size_t i = 0; i < mirrors.size(); ++i) {
    text += "    <item_" + std::to_string(i) + " value=\"" + XmlAttribute(mirrors[i]) + "\"/>\n";
  }
  text += "  </url>\n  <hash size=\"" + std::to_string(digests.size()) + "\">\n";
  for (std::size_t i = 0; i < digests.size(); ++i) {
    text += "    <item_" + std::to_string(i) + " value=\"" + digests[i] + "\"/>\n";
  }
  text += "  </hash>\n";
  if (!sealElement.empty()) text += "  " + sealElement + "\n";
  text += "</download>\n";
  return text;
}

bool WriteDescriptor(const std::string& packagePath, const std::string& descriptorPath,
                     const std::vector<std::string>& mirrors, std::string& error, const DescriptorSigning* signing) {
  std::ifstream in(packagePath, std::ios::binary);
  const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file that cannot be opened leaves failbit set without eofbit, so it is reported as
  // unreadable rather than hashed as empty.
  if (!in && !in.eof()) {
    error = "cannot read " + packagePath;
    return false;
  }
  std::string seal;
  if (signing != nullptr) {
    trust::SealFields fields;
    fields.serial = signing->serial;
    // Expiry is the current Unix time plus whole days, so the default of 30 days adds 2592000
    // seconds.
    fields.expires = static_cast<std::int64_t>(std::time(nullptr)) + signing->expiresDays * 86400;
    fields.sha256 = trust::Sha256Hex(content);
    seal = trust::SealElement(fields);
  }
  // Only the file name, not its directory, goes into the name attribute.
  const std::string text = DescriptorText(platform::PathFileName(packagePath), content, mirrors, seal);
  std::string signatureFile;
  if (signing != nullptr) {
    std::string signature;
    // A key that cannot sign returns before anything is written, so an existing descriptor and its
    // ".sig" stay as they were.
    if (!trust::SignBytes(signing->privatePem, text, signature)) {
      error = "the signing key is not an Ed25519 private key";
      return false;
    }
    signatureFile = trust::Base64Encode(signature) + "\n";
  }
  // The descriptor is written first and the signature after it.
  if (!WriteFile(descriptorPath, text, error)) return false;
  const std::string signaturePath = descriptorPath + ".sig";
  if (signing != nullptr) return WriteFile(signaturePath, signatureFile, error);
  // An unsigned descriptor leaves no signature of an older one behind it.
  std::remove(signaturePath.c_str());
  return true;
}

}  // namespace orvane::pack
