/*
 * Builds the machine identity texts from network adapter hardware addresses and makes random ids.
 * Each adapter's six address bytes become lower-case dash-separated hex. Prefixes from a fixed
 * table mark an address as virtual. The machine id prefers every physical adapter, then the
 * non-virtual ones among the first three, then the first three as they are, and passes the joined
 * list through SortIdList. Install ids are the MD5 of 256 draws from one generator per process,
 * shared under a mutex that also guards the last id handed out.
 */
#include "report/MachineIdentity.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdint>
#include <mutex>
#include <random>

#include "core/Log.h"
#include "platform/NetworkAdapters.h"
#include "report/IdText.h"

namespace orvane {
namespace {

// Only the first three adapters in the platform's order take part in the filtered and unfiltered
// lists.
constexpr std::size_t kCountedAdapters = 3;
constexpr std::size_t kInstallIdDraws = 256;
constexpr const char* kAdapterReadFailed = "failed to call GetAdaptersInfo";

// Address texts are lower-case hex while the prefix table mixes cases, so both sides go through
// this before matching.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Joins with ':' and adds no separator before the first part: {"a","b"} gives "a:b", and an empty
// list gives "".
std::string Join(const std::vector<std::string>& parts) {
  std::string joined;
  for (const auto& part : parts) {
    if (!joined.empty()) joined += ":";
    joined += part;
  }
  return joined;
}

// Each byte takes two characters plus the terminator, which is what `digits` holds.
std::string HexOf(const unsigned char* bytes, std::size_t count, const char* format) {
  std::string text;
  char digits[3];
  for (std::size_t i = 0; i < count; ++i) {
    std::snprintf(digits, sizeof digits, format, bytes[i]);
    text += digits;
  }
  return text;
}

// The generator behind install ids: seeded once per process from the system's
// random source, shared by all threads under its mutex.
struct InstallIdSource {
  std::mutex mutex;
  std::mt19937 generator;
  std::string lastId;

  InstallIdSource() {
    std::random_device device;
    std::seed_seq seed{device(), device(), device(), device(), device(), device(), device(), device()};
    generator.seed(seed);
  }
};

InstallIdSource& GetInstallIdSource() {
  static InstallIdSource source;
  return source;
}

bool Md5(const unsigned char* data, std::size_t size, unsigned char digest[16]) {
  unsigned int length = 0;
  return EVP_Digest(data, size, digest, &length, EVP_md5(), nullptr) == 1 && length == 16;
}

}  // namespace

// A prefix found anywhere in the lower-cased address counts. For example, the bytes 00 0C 29 12 34
// 56 print as "00-0c-29-12-34-56", which holds the lowered "00-0c-29" and so is virtual.
const std::array<const char*, 9>& VirtualAdapterPrefixes() {
  static const std::array<const char*, 9> prefixes = {"00-05-69", "00-0C-29", "00-50-56", "00-1c-14", "00-1C-42",
                                                      "00-03-FF", "00-0F-4B", "00-16-3E", "08-00-27"};
  return prefixes;
}

bool IsVirtualAddress(const std::string& addressText) {
  const std::string address = Lower(addressText);
  for (const char* prefix : VirtualAdapterPrefixes()) {
    if (address.find(Lower(prefix)) != std::string::npos) return true;
  }
  return false;
}

std::string AdapterAddressText(const platform::NetworkAdapter& adapter) {
  // Six two-digit groups and five dashes make 17 characters, plus the terminator.
  char text[18];
  const auto& a = adapter.address;
  std::snprintf(text, sizeof text, "%02x-%02x-%02x-%02x-%02x-%02x", a[0], a[1], a[2], a[3], a[4], a[5]);
  return text;
}

// Four draws of 32 bits fill the 16 bytes, low byte first. The version and variant bits are then
// forced, and the result is 32 upper-case hex digits with no dashes.
std::string NewUuidText() {
  std::random_device device;
  unsigned char bytes[16];
  for (std::size_t i = 0; i < sizeof bytes; i += 4) {
    const std::uint32_t word = device();
    for (std::size_t k = 0; k < 4; ++k) bytes[i + k] = static_cast<unsigned char>(word >> (8 * k));
  }
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  return HexOf(bytes, sizeof bytes, "%02X");
}

// The lock covers the draws and the update of lastId, so two threads never read overlapping parts
// of the sequence.
std::string NewInstallId() {
  InstallIdSource& source = GetInstallIdSource();
  std::lock_guard lock(source.mutex);
  // 256 draws times 4 bytes gives 1024 bytes. Each value is masked to 15 bits, so the upper two
  // bytes of every slot are zero.
  unsigned char slots[kInstallIdDraws * 4];
  for (std::size_t i = 0; i < kInstallIdDraws; ++i) {
    const std::uint32_t value = source.generator() & 0x7FFF;  // 0 to 32767
    for (std::size_t k = 0; k < 4; ++k) slots[i * 4 + k] = static_cast<unsigned char>(value >> (8 * k));
  }
  unsigned char digest[16];
  // When the digest fails, the previous id is given again, which is empty before the first
  // success.
  if (!Md5(slots, sizeof slots, digest)) return source.lastId;
  // The 16 digest bytes become 32 lower-case hex digits.
  source.lastId = HexOf(digest, sizeof digest, "%02x");
  return source.lastId;
}

std::string LastInstallId() {
  InstallIdSource& source = GetInstallIdSource();
  std::lock_guard lock(source.mutex);
  return source.lastId;
}

// Unlike GetFirstAdapterAddressesOf, this drops virtual addresses and sorts the rest.
std::vector<std::string> ListAdapterAddressesOf(const std::vector<platform::NetworkAdapter>& adapters) {
  std::vector<std::string> addresses;
  for (std::size_t i = 0; i < adapters.size() && i < kCountedAdapters; ++i) {
    const std::string address = AdapterAddressText(adapters[i]);
    if (!IsVirtualAddress(address)) addresses.push_back(address);
  }
  std::sort(addresses.begin(), addresses.end());
  return addresses;
}

std::vector<std::string> ListAdapterAddresses() {
  std::vector<platform::NetworkAdapter> adapters;
  if (!platform::ReadNetworkAdapters(adapters)) return {};
  return ListAdapterAddressesOf(adapters);
}

// Keeps the platform's order and filters nothing, so it still yields a value when every address
// looks virtual.
std::string GetFirstAdapterAddressesOf(const std::vector<platform::NetworkAdapter>& adapters) {
  std::vector<std::string> addresses;
  for (std::size_t i = 0; i < adapters.size() && i < kCountedAdapters; ++i) {
    addresses.push_back(AdapterAddressText(adapters[i]));
  }
  return Join(addresses);
}

std::string GetFirstAdapterAddresses() {
  std::vector<platform::NetworkAdapter> adapters;
  if (!platform::ReadNetworkAdapters(adapters)) {
    WriteLog("%s", kAdapterReadFailed);
    return "";
  }
  return GetFirstAdapterAddressesOf(adapters);
}

// Physical adapters are collected from the whole list, but the filtered list only from the first
// three. Example: adapters [virtual, virtual, virtual] with none physical give empty lists at both
// steps, so the plain first three are used. An empty adapter list reaches SortIdList as "".
std::string GetMachineIdOf(const std::vector<platform::NetworkAdapter>& adapters) {
  std::vector<std::string> filtered;
  std::vector<std::string> physical;
  for (std::size_t i = 0; i < adapters.size(); ++i) {
    const std::string address = AdapterAddressText(adapters[i]);
    if (i < kCountedAdapters && !IsVirtualAddress(address)) filtered.push_back(address);
    if (adapters[i].physical) physical.push_back(address);
  }
  std::string result = Join(physical);
  if (result.empty()) result = Join(filtered);
  if (result.empty()) result = GetFirstAdapterAddressesOf(adapters);
  return SortIdList(result);
}

std::string GetMachineId() {
  std::vector<platform::NetworkAdapter> adapters;
  if (!platform::ReadNetworkAdapters(adapters)) {
    WriteLog("%s", kAdapterReadFailed);
    // Reads the adapters once more through GetFirstAdapterAddresses, which logs and gives "" when
    // that read fails too.
    return SortIdList(GetFirstAdapterAddresses());
  }
  return GetMachineIdOf(adapters);
}

bool IsPhysicalAdapter(const std::string& adapterName) { return platform::IsPhysicalNetworkAdapter(adapterName); }

}  // namespace orvane
