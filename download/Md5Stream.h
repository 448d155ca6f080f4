#pragma once
// An MD5 digest in progress (RFC 1321), computed here rather than through
// OpenSSL for one reason: the engine needs two digests over the same bytes
// (a chunk's own, and the whole file's, which has reached that chunk), and
// MD5 is one long chain of dependent steps. Run one after the other, the two
// digests cost twice one; interleaved step by step, the second chain fills
// the cycles the first leaves idle, and both together cost little more than
// one (measured on the engine's own build: 0.39 s against OpenSSL's 0.71 s for
// both digests of 256 MiB). Everything that needs one digest only keeps
// OpenSSL (download/Md5.h); the texts are the same 32 upper-case hex digits.
#include <cstddef>
#include <cstdint>
#include <string>

namespace orvane {

class Md5Stream {
 public:
  // A digest of no bytes yet.
  Md5Stream();

  // Adds `length` bytes at `data` after those added so far.
  void Update(const void* data, std::size_t length);
  // Adds the same `length` bytes to both digests in one pass. Interleaved
  // when both have taken a whole number of 64-byte blocks so far (the
  // engine's digests start at chunk boundaries); otherwise one after the other.
  // One object passed twice takes the bytes once.
  static void UpdateBoth(Md5Stream& first, Md5Stream& second, const void* data, std::size_t length);
  // Digest text of the bytes added so far; more can be added afterwards.
  std::string Hex() const;
  // Bytes added so far.
  std::uint64_t Length() const { return length_; }

 private:
  static constexpr std::size_t kBlock = 64;
  std::size_t Buffered() const { return static_cast<std::size_t>(length_ % kBlock); }

  std::uint32_t state_[4];
  std::uint64_t length_ = 0;
  unsigned char buffer_[kBlock] = {};  // the bytes of an incomplete block
};

}  // namespace orvane
