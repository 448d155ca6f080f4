#pragma once
// The block `orvane-pack stamp` appends to a copy of the installer, so a maker
// ships a ready installer without a compiler. Layout, little-endian, right
// after the program's last ELF byte:
//
//   "ORVSTAMP"  u32 version (1)  u64 length  content[length]
//   SHA-256(content)[32]  u64 length  "ORVSTEND"
//
// The trailer ends the file, so the block is found from the end; the content
// is a list of records: name, NUL, u32 size, bytes. Anything after the
// program that is not exactly one sound block is damage, and is refused whole.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace orvane::trust {

inline constexpr std::uint32_t kStampVersion = 1;
inline constexpr std::size_t kStampOverhead = 8 + 4 + 8 + 32 + 8 + 8;
// Largest content a block may hold.
inline constexpr std::size_t kMaxStampContent = 32 * 1024 * 1024;

// Record names.
inline constexpr const char* kStampDescriptor = "descriptor";          // descriptor text
inline constexpr const char* kStampDescriptorSig = "descriptor.sig";  // its signature file's text
inline constexpr const char* kStampDescriptorUrl = "descriptor-url";
inline constexpr const char* kStampPublicKey = "public-key";           // PEM
inline constexpr const char* kStampProfilePrefix = "profile.";         // profile.key-name, ...

struct StampedBlock {
  std::map<std::string, std::string> records;

  bool Has(const std::string& name) const { return records.count(name) != 0; }
  std::string Get(const std::string& name) const {
    const auto found = records.find(name);
    return found == records.end() ? std::string() : found->second;
  }
};

enum class StampRead { NotStamped, Stamped, Damaged };

// The whole block (header to trailer) for `block`.
std::string SerializeStamp(const StampedBlock& block);
// Reads `tail`, the bytes after the program's end: empty is NotStamped; one
// sound block is Stamped; anything else Damaged with `error` saying why.
StampRead ParseStampedTail(std::string_view tail, StampedBlock& block, std::string& error);
// Where the 64-bit ELF program in the open `file` ends: the furthest of its
// header, section table and segments; 0 when it is no such ELF file.
std::uint64_t ElfProgramEnd(int file);
// Reads the block of the program file at `path`.
StampRead ReadStampedProgram(const std::string& path, StampedBlock& block, std::string& error);

}  // namespace orvane::trust
