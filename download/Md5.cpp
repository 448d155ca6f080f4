/*
 * Computes MD5 digests as 32-character uppercase hex through OpenSSL's EVP interface, from a
 * buffer in one call or incrementally via Update and Hex. OfFile streams a file through an Md5
 * instance. A sticky failed_ flag records any OpenSSL error, after which Update does nothing and
 * Hex returns an empty string.
 */
#include "download/Md5.h"

#include <openssl/evp.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace orvane {

namespace {

struct FileClose {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

void Md5::Free::operator()(evp_md_ctx_st* context) const { EVP_MD_CTX_free(context); }

Md5::Md5() : context_(EVP_MD_CTX_new()) {
  // A missing context or a failed init marks the object failed for its lifetime.
  failed_ = !context_ || EVP_DigestInit_ex(context_.get(), EVP_md5(), nullptr) != 1;
}

Md5::Md5(const Md5& other) : context_(EVP_MD_CTX_new()), failed_(other.failed_) {
  failed_ = failed_ || !context_ || !other.context_ || EVP_MD_CTX_copy_ex(context_.get(), other.context_.get()) != 1;
}

Md5& Md5::operator=(const Md5& other) {
  if (this == &other) return *this;
  // A moved-from object holds a null context, so one is created before the copy.
  if (!context_) context_.reset(EVP_MD_CTX_new());
  failed_ = other.failed_ || !context_ || !other.context_ ||
            EVP_MD_CTX_copy_ex(context_.get(), other.context_.get()) != 1;
  return *this;
}

Md5::Md5(Md5&& other) noexcept = default;
Md5& Md5::operator=(Md5&& other) noexcept = default;
Md5::~Md5() = default;

void Md5::Update(const void* data, std::size_t length) {
  // Once failed, updates are ignored. Zero-length input is skipped without calling OpenSSL.
  if (failed_ || length == 0) return;
  failed_ = EVP_DigestUpdate(context_.get(), data, length) != 1;
}

std::string Md5::Hex() const {
  if (failed_ || !context_) return {};
  Md5 copy(*this);  // finishing a copy leaves this digest open
  if (copy.failed_) return {};
  unsigned char out[EVP_MAX_MD_SIZE] = {};
  unsigned int outLength = 0;
  // Any digest length other than 16 bytes counts as failure, since ToHex reads exactly 16.
  if (EVP_DigestFinal_ex(copy.context_.get(), out, &outLength) != 1 || outLength != 16) return {};
  return ToHex(out);
}

std::string Md5::ToHex(const unsigned char* digest16) {
  // Each byte becomes two digits, high nibble first, so byte 0xA5 gives "A5".
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text(32, '0');
  for (int i = 0; i < 16; ++i) {
    text[2 * i] = kDigits[digest16[i] >> 4];
    text[2 * i + 1] = kDigits[digest16[i] & 0x0F];
  }
  return text;
}

std::string Md5::OfBuffer(const void* data, std::size_t length) {
  unsigned char digest[EVP_MAX_MD_SIZE] = {};
  unsigned int digestLength = 0;
  if (EVP_Digest(data, length, digest, &digestLength, EVP_md5(), nullptr) != 1 || digestLength != 16) return {};
  return ToHex(digest);
}

bool Md5::OfFile(const std::string& path, std::string& digest) {
  std::unique_ptr<std::FILE, FileClose> file(std::fopen(path.c_str(), "rb"));
  if (!file) return false;
  Md5 md5;
  // The file is read in 1 MiB blocks.
  std::vector<unsigned char> block(1 << 20);
  for (;;) {
    const std::size_t got = std::fread(block.data(), 1, block.size(), file.get());
    md5.Update(block.data(), got);
    // A short read ends the loop on end of file or error, and ferror below tells the two apart.
    if (got < block.size()) break;
  }
  if (std::ferror(file.get())) return false;
  const std::string text = md5.Hex();
  // An empty Hex result means hashing failed, and digest is then left untouched.
  if (text.empty()) return false;
  digest = text;
  return true;
}

}  // namespace orvane
