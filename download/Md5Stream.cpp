/*
 * Computes MD5 digests without OpenSSL, so that `UpdateBoth` can run two digests over the same
 * bytes in one pass. `Compress` carries any number of four-word states through the sixteen-step
 * rounds in lockstep, one lane per digest. `Md5Stream` holds one state, its byte count and the
 * tail of an incomplete block. `Update` feeds whole blocks to `Compress` and keeps the rest in
 * `buffer_` until more bytes complete it. `Hex` pads a copy of the stream, so the original can
 * still take bytes afterwards.
 */
#include "download/Md5Stream.h"

#include <algorithm>
#include <cstring>

#include "download/Md5.h"

namespace orvane {
namespace {

using Word = std::uint32_t;

// The four state words every digest starts from; the constructor copies them into `state_`.
constexpr Word kInitial[4] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};

// The four round functions.
struct RoundF {
  // Takes each bit from `c` where `b` has a one and from `d` where it has a zero, the same as (b &
  // c) | (~b & d) with one operation fewer.
  static Word Mix(Word b, Word c, Word d) { return d ^ (b & (c ^ d)); }
};
struct RoundG {
  static Word Mix(Word b, Word c, Word d) { return (b & d) + (c & ~d); }  // the two terms share no bit
};
struct RoundH {
  static Word Mix(Word b, Word c, Word d) { return b ^ c ^ d; }
};
struct RoundI {
  static Word Mix(Word b, Word c, Word d) { return c ^ (b | ~d); }
};

// Every shift passed here comes from `kShift`, which lies between 4 and 23, so neither shift is
// ever by 32 (undefined for a 32-bit word).
inline Word RotateLeft(Word x, int bits) { return (x << bits) | (x >> (32 - bits)); }

// Assembles the word byte by byte, so the result does not depend on the host's byte order.
Word LoadLittleEndian(const unsigned char* p) {
  return Word{p[0]} | (Word{p[1]} << 8) | (Word{p[2]} << 16) | (Word{p[3]} << 24);
}

// One step of every lane: a = b + ((a + mix(b, c, d) + x + k) <<< s). The
// lanes share the message word; their chains are independent, so the
// processor runs them side by side.
template <int Lanes, class Round>
[[gnu::always_inline]] inline void Step(Word (&a)[Lanes], const Word (&b)[Lanes], const Word (&c)[Lanes],
                                        const Word (&d)[Lanes], Word x, Word k, int s) {
#pragma GCC unroll 2
  for (int lane = 0; lane < Lanes; ++lane) {
    a[lane] = b[lane] + RotateLeft(a[lane] + Round::Mix(b[lane], c[lane], d[lane]) + x + k, s);
  }
}

// Sixteen steps of one round: message word order, constants and shifts.
template <int Lanes, class Round>
[[gnu::always_inline]] inline void Round16(Word (&a)[Lanes], Word (&b)[Lanes], Word (&c)[Lanes], Word (&d)[Lanes],
                                           const Word* x, const int (&order)[16], const Word (&k)[16],
                                           const int (&s)[4]) {
#pragma GCC unroll 4
  // Each pass makes four steps that rotate the roles of a, b, c and d, so every state word is
  // updated once per pass. In round two at i = 4, for example, the step uses x[order[4]] = x[5],
  // k[4] and shift s[0] = 5.
  for (int i = 0; i < 16; i += 4) {
    Step<Lanes, Round>(a, b, c, d, x[order[i]], k[i], s[0]);
    Step<Lanes, Round>(d, a, b, c, x[order[i + 1]], k[i + 1], s[1]);
    Step<Lanes, Round>(c, d, a, b, x[order[i + 2]], k[i + 2], s[2]);
    Step<Lanes, Round>(b, c, d, a, x[order[i + 3]], k[i + 3], s[3]);
  }
}

// One row per round, giving the message word each of the sixteen steps uses; every row is a
// permutation of 0..15, so each round reads every word of the block once.
constexpr int kOrder[4][16] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
    {1, 6, 11, 0, 5, 10, 15, 4, 9, 14, 3, 8, 13, 2, 7, 12},
    {5, 8, 11, 14, 1, 4, 7, 10, 13, 0, 3, 6, 9, 12, 15, 2},
    {0, 7, 14, 5, 12, 3, 10, 1, 8, 15, 6, 13, 4, 11, 2, 9},
};
// The rotation for each position within a group of four steps, one row per round.
constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};
// One additive constant per step, one row per round.
constexpr Word kConstant[4][16] = {
    {0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501, 0x698098d8,
     0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821},
    {0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8, 0x21e1cde6,
     0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a},
    {0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70, 0x289b7ec6,
     0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665},
    {0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1, 0x6fa87e4f,
     0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391},
};

// Runs `blocks` 64-byte blocks at `data` through the states of `Lanes`
// digests (each four words), all over the same bytes.
template <int Lanes>
void Compress(Word* const (&states)[Lanes], const unsigned char* data, std::size_t blocks) {
  // The states are copied into locals so that the lanes' words stay in registers across all blocks
  // and are written back only once.
  Word a[Lanes], b[Lanes], c[Lanes], d[Lanes];
  for (int lane = 0; lane < Lanes; ++lane) {
    a[lane] = states[lane][0];
    b[lane] = states[lane][1];
    c[lane] = states[lane][2];
    d[lane] = states[lane][3];
  }
  for (; blocks > 0; --blocks, data += 64) {
    Word x[16];
    for (int i = 0; i < 16; ++i) x[i] = LoadLittleEndian(data + 4 * i);
    // The values from before the block, added back after the 64 steps; without this addition the
    // block's result would not depend on the chained state in the right way.
    Word a0[Lanes], b0[Lanes], c0[Lanes], d0[Lanes];
    for (int lane = 0; lane < Lanes; ++lane) {
      a0[lane] = a[lane];
      b0[lane] = b[lane];
      c0[lane] = c[lane];
      d0[lane] = d[lane];
    }
    Round16<Lanes, RoundF>(a, b, c, d, x, kOrder[0], kConstant[0], kShift[0]);
    Round16<Lanes, RoundG>(a, b, c, d, x, kOrder[1], kConstant[1], kShift[1]);
    Round16<Lanes, RoundH>(a, b, c, d, x, kOrder[2], kConstant[2], kShift[2]);
    Round16<Lanes, RoundI>(a, b, c, d, x, kOrder[3], kConstant[3], kShift[3]);
    for (int lane = 0; lane < Lanes; ++lane) {
      a[lane] += a0[lane];
      b[lane] += b0[lane];
      c[lane] += c0[lane];
      d[lane] += d0[lane];
    }
  }
  // With `blocks` == 0 the loop above is skipped and the states are written back unchanged.
  for (int lane = 0; lane < Lanes; ++lane) {
    states[lane][0] = a[lane];
    states[lane][1] = b[lane];
    states[lane][2] = c[lane];
    states[lane][3] = d[lane];
  }
}

}  // namespace

// `length_` and `buffer_` already start at zero through their member initializers.
Md5Stream::Md5Stream() { std::memcpy(state_, kInitial, sizeof state_); }

void Md5Stream::Update(const void* data, std::size_t length) {
  if (length == 0) return;  // `data` may then be null
  const auto* bytes = static_cast<const unsigned char*>(data);
  Word* const lane[1] = {state_};
  // Read before `length_` grows, because `Buffered` derives from it. For example, with 100 bytes
  // so far `buffered` is 36; adding 40 bytes takes 28 to complete the block, compresses it, finds
  // no further whole block and keeps the last 12 bytes; `length_` becomes 140, and 140 % 64 = 12
  // matches them.
  std::size_t buffered = Buffered();
  length_ += length;
  if (buffered > 0) {
    const std::size_t take = std::min(length, kBlock - buffered);
    std::memcpy(buffer_ + buffered, bytes, take);
    bytes += take;
    length -= take;
    // The block is still incomplete; in that case `take` used up all of `length`.
    if (buffered + take < kBlock) return;
    Compress<1>(lane, buffer_, 1);
  }
  // When fewer than 64 bytes remain, this compresses nothing and only the tail below is kept.
  Compress<1>(lane, bytes, length / kBlock);
  if (length % kBlock != 0) std::memcpy(buffer_, bytes + length / kBlock * kBlock, length % kBlock);
}

void Md5Stream::UpdateBoth(Md5Stream& first, Md5Stream& second, const void* data, std::size_t length) {
  if (length == 0) return;
  // Interleaving one object with itself would pass the bytes through its state twice and count
  // them twice.
  if (&first == &second) {
    first.Update(data, length);
    return;
  }
  // Both lanes read whole blocks straight from `data`; a digest holding buffered bytes needs them
  // placed in front of the new bytes first, so it takes the separate path.
  if (first.Buffered() != 0 || second.Buffered() != 0) {
    first.Update(data, length);
    second.Update(data, length);
    return;
  }
  const auto* bytes = static_cast<const unsigned char*>(data);
  const std::size_t whole = length / kBlock * kBlock;
  Word* const lanes[2] = {first.state_, second.state_};
  Compress<2>(lanes, bytes, whole / kBlock);
  // `Compress` does not count bytes, so the lengths are advanced here. `whole` is a multiple of
  // 64, so `Buffered` stays 0 and the tails below go straight into `buffer_`.
  first.length_ += whole;
  second.length_ += whole;
  first.Update(bytes + whole, length - whole);
  second.Update(bytes + whole, length - whole);
}

std::string Md5Stream::Hex() const {
  // The padding: a one bit, zeros up to 56 bytes into the last block, the
  // length in bits (little-endian).
  Md5Stream end(*this);
  // Only the first byte is 0x80; the rest start at zero.
  unsigned char padding[kBlock + 8] = {0x80};
  // `zeros` counts the 0x80 byte too. With 10 bytes buffered it is 46, and 46 + 8 brings the total
  // to one full block; with 60 buffered it is 60, so 68 bytes fill two blocks. The largest value,
  // 64 at 56 buffered, plus 8 is exactly the array's size.
  const std::size_t zeros = (Buffered() < 56 ? 56 : 56 + kBlock) - Buffered();
  // Taken from this object's count before `end.Update` raises the copy's; the multiplication wraps
  // modulo 2^64.
  const std::uint64_t bits = length_ * 8;
  for (int i = 0; i < 8; ++i) padding[zeros + i] = static_cast<unsigned char>(bits >> (8 * i));
  end.Update(padding, zeros + 8);
  unsigned char digest[16];
  // Each state word gives four bytes, lowest first, from word 0 to word 3.
  for (int i = 0; i < 16; ++i) digest[i] = static_cast<unsigned char>(end.state_[i / 4] >> (8 * (i % 4)));
  return Md5::ToHex(digest);
}

}  // namespace orvane
