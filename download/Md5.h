#pragma once
// MD5 digests (RFC 1321) through OpenSSL, as the download engine compares
// them: 32 upper-case hexadecimal digits ("%02X" per byte). An Md5 object is a
// digest in progress: bytes are added in order, and its text can be read at
// any point without ending it; copies go on independently.
#include <cstddef>
#include <memory>
#include <string>

struct evp_md_ctx_st;

namespace orvane {

class Md5 {
 public:
  // A digest of no bytes yet.
  Md5();
  Md5(const Md5& other);
  Md5& operator=(const Md5& other);
  Md5(Md5&& other) noexcept;
  Md5& operator=(Md5&& other) noexcept;
  ~Md5();

  // Adds `length` bytes at `data` after those added so far.
  void Update(const void* data, std::size_t length);
  // Digest text of the bytes added so far ("" if OpenSSL failed); more can be added afterwards.
  std::string Hex() const;

  // Digest text of `length` bytes at `data`.
  static std::string OfBuffer(const void* data, std::size_t length);
  // Digest text of a whole file; false (and `digest` unchanged) when it cannot be read.
  static bool OfFile(const std::string& path, std::string& digest);
  // The 16 digest bytes as 32 upper-case hex digits.
  static std::string ToHex(const unsigned char* digest16);

 private:
  struct Free {
    void operator()(evp_md_ctx_st* context) const;
  };
  std::unique_ptr<evp_md_ctx_st, Free> context_;
  bool failed_ = false;  // OpenSSL refused a step: the text is ""
};

}  // namespace orvane
