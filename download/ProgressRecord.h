#pragma once
// What a download had stored of the chunks it had not finished: a small text
// file beside the target ("<target>.runs"), rewritten a few times a second
// while the download runs and removed when it ends well. When an interrupted
// download is resumed it says which bytes of a partly written chunk need not
// be fetched again; the chunk's digest still judges the whole chunk once its
// other bytes have arrived, so a record that is wrong costs a fetch, never a
// bad package.
//
// Format: "orvane-runs 1 <package size> <whole-file digest>\n", then one line
// "<from> <to>\n" per byte run [from, to). A record made for another package,
// or one that does not read as this format, is ignored.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace orvane {

class ProgressRecord {
 public:
  using Run = std::pair<std::uint32_t, std::uint32_t>;  // [from, to)

  static std::string PathFor(const std::string& target) { return target + ".runs"; }
  // Replaces the record at `path` in one step (a new file renamed over it),
  // written as the desktop user where the path is in that user's home.
  static bool Save(const std::string& path, std::uint32_t size, const std::string& fileHash,
                   const std::vector<Run>& runs);
  // The runs of the record at `path` when it was made for this package;
  // empty otherwise.
  static std::vector<Run> Load(const std::string& path, std::uint32_t size, const std::string& fileHash);
  static void Remove(const std::string& path);
};

}  // namespace orvane
