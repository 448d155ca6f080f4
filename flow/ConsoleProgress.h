#pragma once
// Progress of a run without a window, on stderr: on a terminal one line
// rewritten in place; otherwise a plain line whenever a phase reaches a new
// step of 10 %. Called from any thread; lines never interleave.
#include <cstdio>
#include <mutex>
#include <string>

namespace orvane {

class ConsoleProgress {
 public:
  ConsoleProgress(std::FILE* out, bool terminal);

  // The progress of `phase` at `percent` (0..100), shown as `text`.
  void Update(const std::string& phase, int percent, const std::string& text);
  // A line of its own (a message, the end of a phase); ends a line in progress.
  void Line(const std::string& text);

 private:
  void EndOpenLine();

  std::mutex mutex_;  // guards everything below and the writes
  std::FILE* out_;
  const bool terminal_;
  std::string phase_;
  int lastStep_ = -1;
  std::string lastText_;
  bool lineOpen_ = false;
};

}  // namespace orvane
