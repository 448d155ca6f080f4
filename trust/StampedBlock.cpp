/*
 * Writes and reads the block appended after an ELF program. SerializeStamp lays out header,
 * records, digest and trailer. ParseStampedTail takes the same bytes apart, checking magic words,
 * version, both lengths and the SHA-256 before ParseRecords fills the map. ReadStampedProgram
 * finds where the ELF data ends with ElfProgramEnd, reads everything after that point and passes
 * it to ParseStampedTail.
 */
#include "trust/StampedBlock.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "trust/Encoding.h"

namespace orvane::trust {
namespace {

constexpr char kHeadMagic[] = "ORVSTAMP";
constexpr char kEndMagic[] = "ORVSTEND";
constexpr std::size_t kMagicBytes = 8;
constexpr std::size_t kMaxNameBytes = 64;

void PutU32(std::string& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}
void PutU64(std::string& out, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}
// Reads `count` bytes at `at` as a little-endian number, starting from the highest byte; 01 02 00
// 00 gives 0x0201, 513. The caller keeps the range inside `bytes`.
std::uint64_t GetLe(std::string_view bytes, std::size_t at, int count) {
  std::uint64_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// Walks the records back to back until the content is used up. The name "version" with the value
// "1.2.3" takes 7+1+4+5 = 17 bytes. An empty or over-long name, a size running past the end or a
// repeated name fails with `error` set. Records added before the failure stay in `block` for the
// caller to clear.
bool ParseRecords(std::string_view content, StampedBlock& block, std::string& error) {
  std::size_t at = 0;
  while (at < content.size()) {
    const std::size_t nul = content.find('\0', at);
    if (nul == std::string_view::npos || nul == at || nul - at > kMaxNameBytes) {
      error = "a record name is missing or too long";
      return false;
    }
    const std::string name(content.substr(at, nul - at));
    at = nul + 1;
    if (content.size() - at < 4) {
      error = "record \"" + name + "\" is cut short";
      return false;
    }
    const std::uint64_t size = GetLe(content, at, 4);
    at += 4;
    if (size > content.size() - at) {
      error = "record \"" + name + "\" is longer than the block";
      return false;
    }
    if (!block.records.emplace(name, std::string(content.substr(at, size))).second) {
      error = "record \"" + name + "\" appears twice";
      return false;
    }
    at += size;
  }
  return true;
}

// Reads exactly `size` bytes at `offset`, looping over short reads; an error or end of file before
// then returns false.
bool ReadAt(int file, std::uint64_t offset, void* out, std::size_t size) {
  auto* bytes = static_cast<char*>(out);
  while (size > 0) {
    const ssize_t got = ::pread(file, bytes, size, static_cast<off_t>(offset));
    if (got <= 0) return false;
    bytes += got;
    size -= static_cast<std::size_t>(got);
    offset += static_cast<std::uint64_t>(got);
  }
  return true;
}

}  // namespace

std::string SerializeStamp(const StampedBlock& block) {
  std::string content;
  // Records go out in the map's sorted name order, each as name, NUL, u32 size and value, which is
  // what ParseRecords reads back.
  for (const auto& [name, value] : block.records) {
    content += name;
    content += '\0';
    PutU32(content, static_cast<std::uint32_t>(value.size()));
    content += value;
  }
  std::string out(kHeadMagic, kMagicBytes);
  PutU32(out, kStampVersion);
  PutU64(out, content.size());
  out += content;
  // The digest covers only the content. The length is repeated before the trailer so that a reader
  // starting from the end can check it against the header's copy.
  out += Sha256Raw(content);
  PutU64(out, content.size());
  out.append(kEndMagic, kMagicBytes);
  return out;
}

StampRead ParseStampedTail(std::string_view tail, StampedBlock& block, std::string& error) {
  block.records.clear();
  if (tail.empty()) return StampRead::NotStamped;
  if (tail.size() < kStampOverhead) {
    error = "the stamped block is cut short (" + std::to_string(tail.size()) + " bytes after the program)";
    return StampRead::Damaged;
  }
  if (tail.substr(tail.size() - kMagicBytes) != std::string_view(kEndMagic, kMagicBytes)) {
    error = "the stamped block has no trailer: it is cut short or has bytes after it";
    return StampRead::Damaged;
  }
  if (tail.substr(0, kMagicBytes) != std::string_view(kHeadMagic, kMagicBytes)) {
    error = "the stamped block does not start where the program ends";
    return StampRead::Damaged;
  }
  const std::uint64_t version = GetLe(tail, kMagicBytes, 4);
  if (version != kStampVersion) {
    error = "the stamped block has version " + std::to_string(version) + ", this installer reads " +
            std::to_string(kStampVersion);
    return StampRead::Damaged;
  }
  const std::uint64_t length = GetLe(tail, kMagicBytes + 4, 8);
  const std::uint64_t trailerLength = GetLe(tail, tail.size() - 16, 8);
  // The tail must be exactly header, content, digest and trailer: with 17 bytes of content it is
  // 17 + 68 = 85 bytes, and both stored lengths must say 17.
  if (length != trailerLength || length > kMaxStampContent || length != tail.size() - kStampOverhead) {
    error = "the stamped block's lengths do not agree with its size";
    return StampRead::Damaged;
  }
  // Content starts after the 8-byte magic, 4-byte version and 8-byte length, at offset 20, and the
  // 32-byte digest follows it.
  const std::string_view content = tail.substr(20, length);
  const std::string_view digest = tail.substr(20 + length, 32);
  if (Sha256Raw(content) != digest) {
    error = "the stamped block's digest does not match its content";
    return StampRead::Damaged;
  }
  if (!ParseRecords(content, block, error)) {
    // Clears the partial records so that a Damaged result leaves none of them behind.
    block.records.clear();
    error = "the stamped block is malformed: " + error;
    return StampRead::Damaged;
  }
  return StampRead::Stamped;
}

std::uint64_t ElfProgramEnd(int file) {
  Elf64_Ehdr header {};
  if (!ReadAt(file, 0, &header, sizeof header)) return 0;
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64) return 0;
  // Starts from the 64-byte header, then takes the furthest end among the section table, the
  // program header table and each segment's file bytes.
  std::uint64_t end = sizeof header;
  end = std::max<std::uint64_t>(end, header.e_shoff + std::uint64_t{header.e_shnum} * header.e_shentsize);
  end = std::max<std::uint64_t>(end, header.e_phoff + std::uint64_t{header.e_phnum} * header.e_phentsize);
  // With an unexpected program header entry size the segments are not read, and only the two table
  // ends count.
  if (header.e_phentsize != sizeof(Elf64_Phdr)) return end;
  for (std::uint16_t i = 0; i < header.e_phnum; ++i) {
    Elf64_Phdr segment {};
    if (!ReadAt(file, header.e_phoff + std::uint64_t{i} * sizeof segment, &segment, sizeof segment)) return 0;
    end = std::max<std::uint64_t>(end, segment.p_offset + segment.p_filesz);
  }
  return end;
}

StampRead ReadStampedProgram(const std::string& path, StampedBlock& block, std::string& error) {
  block.records.clear();
  const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) return StampRead::NotStamped;  // nothing to read: the compiled-in settings hold
  struct stat info {};
  StampRead result = StampRead::NotStamped;
  // A failed fstat gives end 0, which is handled like a file that is not a 64-bit ELF program.
  const std::uint64_t end = ::fstat(file, &info) == 0 ? ElfProgramEnd(file) : 0;
  const std::uint64_t size = static_cast<std::uint64_t>(info.st_size);
  if (end == 0 || end > size) {
    // Not a program we can measure: nothing is read from it.
  } else if (size - end > kMaxStampContent + kStampOverhead) {
    error = "the stamped block is larger than " + std::to_string(kMaxStampContent) + " bytes";
    result = StampRead::Damaged;
  } else {
    std::string tail(size - end, '\0');
    if (!ReadAt(file, end, tail.data(), tail.size())) {
      error = "the stamped block cannot be read";
      result = StampRead::Damaged;
    } else {
      result = ParseStampedTail(tail, block, error);
    }
  }
  ::close(file);
  return result;
}

}  // namespace orvane::trust
