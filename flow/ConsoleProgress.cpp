/*
 * Writes progress to one stream under a mutex. A new phase closes any line still being rewritten
 * and resets the step and the last text. Update then either rewrites the terminal line or prints
 * one line for each new tenth, and Line prints a message of its own.
 */
#include "flow/ConsoleProgress.h"

namespace orvane {

ConsoleProgress::ConsoleProgress(std::FILE* out, bool terminal) : out_(out), terminal_(terminal) {}

void ConsoleProgress::Update(const std::string& phase, int percent, const std::string& text) {
  std::lock_guard lock(mutex_);
  if (phase != phase_) {
    EndOpenLine();
    phase_ = phase;
    lastStep_ = -1;
    lastText_.clear();
  }
  if (terminal_) {
    if (text == lastText_) return;
    std::fprintf(out_, "\r%s\033[K", text.c_str());
    lineOpen_ = true;
  } else {
    // Clamped, then cut to tenths: 57 gives step 5 and 130 gives 10, so a plain stream gets at
    // most eleven lines per phase.
    const int step = (percent < 0 ? 0 : percent > 100 ? 100 : percent) / 10;
    if (step <= lastStep_) return;
    lastStep_ = step;
    std::fprintf(out_, "%s\n", text.c_str());
  }
  lastText_ = text;
  std::fflush(out_);
}

void ConsoleProgress::Line(const std::string& text) {
  std::lock_guard lock(mutex_);
  EndOpenLine();
  std::fprintf(out_, "%s\n", text.c_str());
  std::fflush(out_);
}

void ConsoleProgress::EndOpenLine() {
  if (!lineOpen_) return;
  std::fputc('\n', out_);
  lineOpen_ = false;
}

}  // namespace orvane
