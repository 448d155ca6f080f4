#pragma once
// The installer's entry point: settings, log, start-up lines, the setup run.
#include <functional>
#include <string>
#include <vector>

namespace orvane {

// Runs the setup window until it closes, on the calling thread: on the display,
// or on the headless window system when `headless`; returns the exit status,
// or -1 when no window could be shown (before calling `startLog`). Once its
// window system runs (and the information view, when asked for, is open), it
// calls `startLog`, which opens the install log and writes the start-up lines.
// Given by the program, which links the user interface.
using SetupWindowRunner = std::function<int(bool headless, const std::function<void()>& startLog)>;

// Runs the installer with the given arguments; returns the process exit status.
// `runWindow` runs the setup window: on the display, or headless (--headless)
// for a run that is not silent. A silent run without a display runs without a
// window. Any other run without a window (no display named, or a named one
// that cannot be opened) changes nothing and exits with kExitNoDisplay.
int RunSetup(const std::vector<std::string>& args, const SetupWindowRunner& runWindow = {});

}  // namespace orvane
