// The checks a signed descriptor and a stamped block pass before the installer
// uses them, case by case.
#include <gtest/gtest.h>

#include <ctime>

#include "trust/DescriptorSeal.h"
#include "trust/Ed25519.h"
#include "trust/Encoding.h"
#include "trust/StampedBlock.h"

namespace orvane::trust {
namespace {

struct Keys {
  std::string privatePem;
  std::string publicPem;
};

Keys NewKeys() {
  Keys keys;
  EXPECT_TRUE(GenerateKeyPair(keys.privatePem, keys.publicPem));
  return keys;
}

const std::int64_t kNow = 1800000000;  // 2027-01-15

std::string Descriptor(std::int64_t serial, std::int64_t expires, const std::string& sha256 = std::string(64, 'a')) {
  SealFields fields;
  fields.serial = serial;
  fields.expires = expires;
  fields.sha256 = sha256;
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<download size=\"10\" name=\"p.exe\" version=\"1\">\n"
         "  <url size=\"1\">\n    <item_0 value=\"http://127.0.0.1/download/p.exe\"/>\n  </url>\n"
         "  <hash size=\"2\">\n    <item_0 value=\"0123456789ABCDEF0123456789ABCDEF\"/>\n"
         "    <item_1 value=\"0123456789ABCDEF0123456789ABCDEF\"/>\n  </hash>\n  " +
         SealElement(fields) + "\n</download>\n";
}

std::string Sign(const Keys& keys, const std::string& text) {
  std::string signature;
  EXPECT_TRUE(SignBytes(keys.privatePem, text, signature));
  return Base64Encode(signature) + "\n";
}

TEST(SignatureCheckTest, Base64RoundTripsAndRefusesMalformedText) {
  for (const std::string& data : {std::string(), std::string("f"), std::string("fo"), std::string("foo"),
                                 std::string("\0\xff\x10\x80", 4), std::string(64, '\x5a')}) {
    std::string back;
    ASSERT_TRUE(Base64Decode(" " + Base64Encode(data) + "\n", back));
    EXPECT_EQ(back, data);
  }
  std::string out;
  for (const char* bad : {"Zg", "Zg=", "Z===", "Zm9v!A==", "Zg==Zm9v", "=Zm9", "Zm 9v"}) {
    EXPECT_FALSE(Base64Decode(bad, out)) << bad;
  }
}

TEST(SignatureCheckTest, UtcTimesAreStrict) {
  std::int64_t seconds = 0;
  ASSERT_TRUE(ParseUtc("2027-01-15T08:00:00Z", seconds));
  EXPECT_EQ(seconds, kNow);
  EXPECT_EQ(FormatUtc(kNow), "2027-01-15T08:00:00Z");
  for (const char* bad : {"2027-02-30T00:00:00Z", "2027-01-15 08:00:00Z", "2027-01-15T08:00:00", "2027-1-15T08:00:00Z",
                          "2027-01-15T24:00:00Z", "+027-01-15T08:00:00Z", ""}) {
    EXPECT_FALSE(ParseUtc(bad, seconds)) << bad;
  }
}

TEST(SignatureCheckTest, AGoodDescriptorPassesAndGivesItsFields) {
  const Keys keys = NewKeys();
  const std::string sha(64, 'c');
  const std::string text = Descriptor(7, kNow + 86400, sha);
  SealFields fields;
  std::string reason;
  ASSERT_TRUE(CheckSignedDescriptor(text, Sign(keys, text), {keys.publicPem, kNow, 7}, fields, reason)) << reason;
  EXPECT_EQ(fields.serial, 7);
  EXPECT_EQ(fields.expires, kNow + 86400);
  EXPECT_EQ(fields.sha256, sha);
}

TEST(SignatureCheckTest, EachRefusalNamesItsReason) {
  const Keys keys = NewKeys();
  const Keys other = NewKeys();
  const std::string good = Descriptor(10, kNow + 60);
  const std::string goodSignature = Sign(keys, good);
  std::string oneByte = good;
  oneByte[good.find("p.exe")] = 'q';
  std::string badSha = good;
  badSha.replace(badSha.find("sha256=\"") + 8, 1, "A");  // upper case is not the form written
  const std::string noSeal = good.substr(0, good.find("  <signed")) + "</download>\n";
  const std::string withNul = good + std::string(1, '\0');

  struct Case {
    const char* name;
    std::string text;
    std::string signature;
    std::string publicPem;
    std::int64_t highest;
    const char* reason;
  };
  const Case cases[] = {
      {"one byte changed", oneByte, goodSignature, keys.publicPem, 0, "does not match the maker's key"},
      {"signed by another key", good, Sign(other, good), keys.publicPem, 0, "does not match the maker's key"},
      {"checked with another key", good, goodSignature, other.publicPem, 0, "does not match the maker's key"},
      {"no signature", good, "", keys.publicPem, 0, "has no signature"},
      {"signature not base64", good, "not base64!", keys.publicPem, 0, "malformed"},
      {"signature too short", good, Base64Encode(std::string(63, 'x')), keys.publicPem, 0, "malformed"},
      {"expired", Descriptor(10, kNow), Sign(keys, Descriptor(10, kNow)), keys.publicPem, 0, "expired at"},
      {"older serial", good, goodSignature, keys.publicPem, 11, "older than 11"},
      {"no <signed> element", noSeal, Sign(keys, noSeal), keys.publicPem, 0, "no <signed> element"},
      {"malformed sha256", badSha, Sign(keys, badSha), keys.publicPem, 0, "sha256"},
      {"NUL inside", withNul, Sign(keys, withNul), keys.publicPem, 0, "NUL"},
      {"public key is not a key", good, goodSignature, "-----BEGIN PUBLIC KEY-----\n", 0, "does not match"},
  };
  for (const Case& c : cases) {
    SealFields fields;
    fields.serial = -5;
    std::string reason;
    EXPECT_FALSE(CheckSignedDescriptor(c.text, c.signature, {c.publicPem, kNow, c.highest}, fields, reason)) << c.name;
    EXPECT_NE(reason.find(c.reason), std::string::npos) << c.name << ": " << reason;
    EXPECT_EQ(fields.serial, -5) << c.name << ": nothing is handed out";
  }
  // The same serial as the highest used is no older: a second run of one descriptor works.
  SealFields fields;
  std::string reason;
  EXPECT_TRUE(CheckSignedDescriptor(good, goodSignature, {keys.publicPem, kNow, 10}, fields, reason)) << reason;
}

// ---- stamped blocks ----

StampedBlock SampleBlock() {
  StampedBlock block;
  block.records[kStampPublicKey] = "-----BEGIN PUBLIC KEY-----\nabc\n-----END PUBLIC KEY-----\n";
  block.records[kStampDescriptorUrl] = "http://127.0.0.1/files/descriptor.xml";
  block.records[std::string(kStampProfilePrefix) + "publisher"] = std::string("Lum\0tar", 7);
  return block;
}

TEST(SignatureCheckTest, AStampedBlockReadsBackWhole) {
  const std::string bytes = SerializeStamp(SampleBlock());
  StampedBlock read;
  std::string error;
  ASSERT_EQ(ParseStampedTail(bytes, read, error), StampRead::Stamped) << error;
  EXPECT_EQ(read.records, SampleBlock().records);
  EXPECT_EQ(ParseStampedTail("", read, error), StampRead::NotStamped);
  EXPECT_EQ(ParseStampedTail(SerializeStamp({}), read, error), StampRead::Stamped) << error;
  EXPECT_TRUE(read.records.empty());
}

TEST(SignatureCheckTest, ADamagedStampedBlockIsRefusedWhole) {
  const std::string good = SerializeStamp(SampleBlock());
  const std::size_t contentAt = 20;
  auto flipped = [&good](std::size_t at) {
    std::string bytes = good;
    bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
    return bytes;
  };
  auto withLength = [&good](std::size_t at, std::uint64_t length) {
    std::string bytes = good;
    for (int i = 0; i < 8; ++i) bytes[at + i] = static_cast<char>((length >> (8 * i)) & 0xFF);
    return bytes;
  };
  const std::uint64_t length = good.size() - kStampOverhead;
  // A record that claims more bytes than the block holds, under a digest that fits.
  const std::string overlong = std::string(kStampDescriptorUrl) + '\0' + std::string("\xff\x00\x00\x00", 4) + "x";
  std::string overlongBlock = "ORVSTAMP" + std::string("\x01\x00\x00\x00", 4);
  for (int i = 0; i < 8; ++i) overlongBlock += static_cast<char>((overlong.size() >> (8 * i)) & 0xFF);
  overlongBlock += overlong + Sha256Raw(overlong);
  for (int i = 0; i < 8; ++i) overlongBlock += static_cast<char>((overlong.size() >> (8 * i)) & 0xFF);
  overlongBlock += "ORVSTEND";
  struct Case {
    const char* name;
    std::string bytes;
    const char* error;
  };
  const Case cases[] = {
      {"cut short by one byte", good.substr(0, good.size() - 1), "no trailer"},
      {"cut short to its header", good.substr(0, 20), "cut short"},
      {"cut inside, trailer kept", good.substr(0, good.size() - 17) + good.substr(good.size() - 16), "lengths"},
      {"bytes after the trailer", good + "x", "no trailer"},
      {"bytes before the block", "x" + good, "does not start"},
      {"a content byte changed", flipped(contentAt + 3), "digest"},
      {"the digest changed", flipped(good.size() - 20), "digest"},
      {"version 2", flipped(8 + 1) /* 1 ^ 1 << 8 */, "version"},
      {"head length too long", withLength(12, length + 1), "lengths"},
      {"trailer length too short", withLength(good.size() - 16, length - 1), "lengths"},
      {"a record longer than the block", overlongBlock, "longer than the block"},
  };
  for (const Case& c : cases) {
    StampedBlock read;
    read.records["stale"] = "x";
    std::string error;
    EXPECT_EQ(ParseStampedTail(c.bytes, read, error), StampRead::Damaged) << c.name;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
    EXPECT_TRUE(read.records.empty()) << c.name << ": nothing of a damaged block is handed out";
  }
}

}  // namespace
}  // namespace orvane::trust
