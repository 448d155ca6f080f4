// libFuzzer target: arbitrary bytes through the checks a stamped installer
// runs on what it did not compile in.
//  - as a descriptor: its <signed> element is read; it is checked with a
//    signature that is good for exactly those bytes (so the seal, expiry and
//    serial checks run), then with the input's last 88 bytes as signature text;
//  - as the bytes after the program: the stamped-block reader;
//  - as a record of a stamped block: written and read back, which must give
//    the same record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "trust/DescriptorSeal.h"
#include "trust/Ed25519.h"
#include "trust/Encoding.h"
#include "trust/StampedBlock.h"

namespace {

std::string g_privatePem;
std::string g_publicPem;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (!orvane::trust::GenerateKeyPair(g_privatePem, g_publicPem)) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orvane::trust;
  const std::string input(reinterpret_cast<const char*>(data), size);

  SealFields fields;
  std::string reason;
  (void)ReadSealFields(input, fields, reason);

  std::string signature;
  if (!SignBytes(g_privatePem, input, signature)) std::abort();
  SealCheck check{g_publicPem, 1800000000, static_cast<std::int64_t>(size)};
  if (CheckSignedDescriptor(input, Base64Encode(signature), check, fields, reason)) {
    // Whatever passes was signed as it is and carries a well-formed seal.
    if (fields.sha256.size() != 64 || fields.expires <= check.now || fields.serial < check.highestSerial) std::abort();
  }
  const std::string signatureText = input.substr(input.size() > 88 ? input.size() - 88 : 0);
  (void)CheckSignedDescriptor(input, signatureText, check, fields, reason);

  StampedBlock block;
  (void)ParseStampedTail(input, block, reason);

  StampedBlock one;
  one.records["descriptor"] = input;
  StampedBlock back;
  if (ParseStampedTail(SerializeStamp(one), back, reason) != StampRead::Stamped || back.records != one.records) {
    std::abort();
  }
  return 0;
}
