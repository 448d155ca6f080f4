// The engine's own MD5 against OpenSSL's: the same digest text for every
// length around the block and padding edges, fed in one piece or in uneven
// pieces, and the two interleaved digests equal to two computed apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "download/Md5.h"
#include "download/Md5Stream.h"

namespace orvane::test {
namespace {

std::vector<unsigned char> Bytes(std::size_t length, unsigned seed) {
  std::vector<unsigned char> bytes(length);
  unsigned x = seed;
  for (unsigned char& b : bytes) {
    x = x * 1103515245u + 12345u;
    b = static_cast<unsigned char>(x >> 16);
  }
  return bytes;
}

// Lengths at the edges of a block (64) and of the padding (56), and beyond.
const std::size_t kLengths[] = {0, 1, 3, 55, 56, 57, 63, 64, 65, 119, 120, 127, 128, 129, 1000, 4096, 100003};

TEST(Md5StreamTest, MatchesOpenSslWholeAndInPieces) {
  for (const std::size_t length : kLengths) {
    SCOPED_TRACE(length);
    const std::vector<unsigned char> bytes = Bytes(length, static_cast<unsigned>(length));
    const std::string expected = Md5::OfBuffer(bytes.data(), bytes.size());
    Md5Stream whole;
    whole.Update(bytes.data(), bytes.size());
    EXPECT_EQ(whole.Hex(), expected);
    // Pieces of 1, 2, 3, ... bytes: every offset inside a block is a seam somewhere.
    Md5Stream pieces;
    for (std::size_t at = 0, step = 1; at < length; at += step, ++step) {
      pieces.Update(bytes.data() + at, std::min(step, length - at));
    }
    EXPECT_EQ(pieces.Hex(), expected);
    EXPECT_EQ(pieces.Length(), length);
  }
}

TEST(Md5StreamTest, TextCanBeReadHalfwayAndTheDigestGoesOn) {
  const std::vector<unsigned char> bytes = Bytes(300, 7);
  Md5Stream md5;
  md5.Update(bytes.data(), 100);
  EXPECT_EQ(md5.Hex(), Md5::OfBuffer(bytes.data(), 100));
  md5.Update(bytes.data() + 100, 200);
  EXPECT_EQ(md5.Hex(), Md5::OfBuffer(bytes.data(), 300));
  EXPECT_EQ(Md5Stream().Hex(), "D41D8CD98F00B204E9800998ECF8427E");
}

// The engine's case: a fresh chunk digest beside a whole-file digest that has
// taken whole chunks; also a second digest not on a block edge (done one after
// the other) and a last chunk that ends inside a block.
TEST(Md5StreamTest, BothDigestsEqualTwoComputedApart) {
  struct Case {
    const char* name;
    std::size_t before;  // bytes the second digest took first
    std::size_t length;  // bytes added to both
  };
  const Case cases[] = {
      {"both on a block edge", 1 << 20, 1 << 20},
      {"last chunk ends inside a block", 1 << 20, 12345},
      {"both fresh", 0, 65536},
      {"second off a block edge", 1000, 5000},
      {"nothing added", 128, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<unsigned char> earlier = Bytes(c.before, 3);
    const std::vector<unsigned char> bytes = Bytes(c.length, 5);
    Md5Stream chunk;
    Md5Stream whole;
    whole.Update(earlier.data(), earlier.size());
    Md5Stream::UpdateBoth(chunk, whole, bytes.data(), bytes.size());
    EXPECT_EQ(chunk.Hex(), Md5::OfBuffer(bytes.data(), bytes.size()));
    std::vector<unsigned char> all = earlier;
    all.insert(all.end(), bytes.begin(), bytes.end());
    EXPECT_EQ(whole.Hex(), Md5::OfBuffer(all.data(), all.size()));
  }
}

TEST(Md5StreamTest, BothDigestsOnOneObjectAddTheBytesOnce) {
  const std::vector<unsigned char> bytes = Bytes(640, 9);
  Md5Stream md5;
  Md5Stream::UpdateBoth(md5, md5, bytes.data(), bytes.size());
  EXPECT_EQ(md5.Hex(), Md5::OfBuffer(bytes.data(), bytes.size()));
}

}  // namespace
}  // namespace orvane::test
