#pragma once
// The installer's entry point: settings, log, start-up lines, the setup run.
#include <functional>
#include <string>
#include <vector>

namespace orvane {

// Runs the setup window until it closes, on the calling thread; false when no
// window could be shown. Given by the program, which links the user interface.
using SetupWindowRunner = std::function<bool()>;

// Runs the installer with the given arguments; returns the process exit status.
// Without --headless and with a display, `runWindow` shows the setup window.
int RunSetup(const std::vector<std::string>& args, const SetupWindowRunner& runWindow = {});

}  // namespace orvane
